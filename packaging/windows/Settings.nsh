; Vendral's settings file, vendral.ini beside the program: the installer's
; page for it, the silent install's options, and its writing.
;
; The file is UTF-8, section [Settings]. It holds passwords: it is made with
; an access list of its own before anything is written into it, giving full
; control to SYSTEM and the Administrators and read access to the installing
; user's own account (the account that starts Vendral; under UAC the
; Administrators group does not count for a normal start), and nothing to
; Everyone, Users or Authenticated Users. An existing file keeps its lines;
; only the values that changed are written anew.

Var SettingsDbUser
Var SettingsDbPassword
Var SettingsKkmPassword
Var SettingsRunAs ; the account that runs Vendral, DOMAIN\user
; What the file held (or the defaults): a value equal to it is not written.
Var OldDbUser
Var OldDbPassword
Var OldKkmPassword
Var SettingsGiven ; 1 when the page or the command line gave settings
Var DbUserField
Var DbPasswordField
Var KkmPasswordField

; $0 as the system's ini reading gives it from a file without a byte-order
; mark (in the ANSI code page) read again as the UTF-8 it is; unchanged when
; those bytes are not UTF-8.
Function AnsiReadAsUtf8
  System::Call 'kernel32::WideCharToMultiByte(i 0, i 0, w r0, i -1, p 0, i 0, p 0, p 0) i .r2'
  ${If} $2 > 1
    System::Alloc $2
    Pop $3
    System::Call 'kernel32::WideCharToMultiByte(i 0, i 0, w r0, i -1, p r3, i r2, p 0, p 0)'
    System::Call 'kernel32::MultiByteToWideChar(i 65001, i 8, p r3, i -1, w .r4, i ${NSIS_MAX_STRLEN}) i .r5'
    ${If} $5 > 0
      StrCpy $0 $4
    ${EndIf}
    System::Free $3
  ${EndIf}
FunctionEnd

; The values vendral.ini holds now, the defaults where it has none.
Function ReadOldSettings
  StrCpy $OldDbUser "SYSDBA"
  StrCpy $OldDbPassword ""
  StrCpy $OldKkmPassword ""
  IfFileExists "$INSTDIR\vendral.ini" 0 done
  ReadINIStr $0 "$INSTDIR\vendral.ini" "Settings" "DbUser"
  ${IfNot} ${Errors}
    Call AnsiReadAsUtf8
    StrCpy $OldDbUser $0
  ${EndIf}
  ClearErrors
  ReadINIStr $0 "$INSTDIR\vendral.ini" "Settings" "DbPassword"
  Call AnsiReadAsUtf8
  StrCpy $OldDbPassword $0
  ReadINIStr $0 "$INSTDIR\vendral.ini" "Settings" "KkmPassword"
  Call AnsiReadAsUtf8
  StrCpy $OldKkmPassword $0
  ClearErrors
  done:
FunctionEnd

; One argument of the command line ($5): /DBUSER=, /DBPASSWORD=,
; /KKMPASSWORD=, /RUNAS= take the rest of the argument whole, '/' and blanks
; included; a quoted "/D=…" (which the installer's own reading of /D= passes
; over) is the folder.
Function SettingFromArgument
  StrCpy $6 $5 8
  ${If} $6 == "/DBUSER="
    StrCpy $SettingsDbUser $5 "" 8
    StrCpy $SettingsGiven 1
    Return
  ${EndIf}
  StrCpy $6 $5 12
  ${If} $6 == "/DBPASSWORD="
    StrCpy $SettingsDbPassword $5 "" 12
    StrCpy $SettingsGiven 1
    Return
  ${EndIf}
  StrCpy $6 $5 13
  ${If} $6 == "/KKMPASSWORD="
    StrCpy $SettingsKkmPassword $5 "" 13
    StrCpy $SettingsGiven 1
    Return
  ${EndIf}
  StrCpy $6 $5 7
  ${If} $6 == "/RUNAS="
    StrCpy $SettingsRunAs $5 "" 7
    Return
  ${EndIf}
  StrCpy $6 $5 3
  ${If} $6 == "/D="
    StrCpy $INSTDIR $5 "" 3
  ${EndIf}
FunctionEnd

; The options on the command line (for a silent install); without settings a
; silent install leaves vendral.ini alone. The command line is split into
; arguments by the system's own rules (CommandLineToArgvW), so a value with
; blanks is given quoted, "/DBPASSWORD=Kas sa 2024", and a value keeps every
; '/' in it.
Function SettingsFromCommandLine
  StrCpy $SettingsGiven 0
  StrCpy $SettingsDbUser "$\r" ; not given
  StrCpy $SettingsDbPassword "$\r"
  StrCpy $SettingsKkmPassword "$\r"
  StrCpy $SettingsRunAs ""
  StrCpy $9 $CMDLINE
  System::Call 'shell32::CommandLineToArgvW(w r9, *i .r1) p .r0'
  ${If} $0 == 0
    Return
  ${EndIf}
  StrCpy $2 1 ; the first argument is the installer itself
  ${DoWhile} $2 < $1
    IntOp $3 $2 * ${NSIS_PTR_SIZE}
    IntPtrOp $3 $0 + $3
    System::Call '*$3(p .r4)'
    System::Call 'kernel32::lstrcpynW(w .r5, p r4, i ${NSIS_MAX_STRLEN})'
    Call SettingFromArgument
    IntOp $2 $2 + 1
  ${Loop}
  System::Call 'kernel32::LocalFree(p r0)'
FunctionEnd

; The values not given take those the file holds.
Function FillUnsetSettings
  ${If} $SettingsDbUser == "$\r"
    StrCpy $SettingsDbUser $OldDbUser
  ${EndIf}
  ${If} $SettingsDbPassword == "$\r"
    StrCpy $SettingsDbPassword $OldDbPassword
  ${EndIf}
  ${If} $SettingsKkmPassword == "$\r"
    StrCpy $SettingsKkmPassword $OldKkmPassword
  ${EndIf}
FunctionEnd

Function SettingsPage
  Call ReadOldSettings
  Call FillUnsetSettings
  !insertmacro MUI_HEADER_TEXT "Настройки Vendral" "Подключение к базе данных Koravel и пароль ККМ (файл vendral.ini)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0u 100% 10u "Пользователь базы данных:"
  Pop $0
  ${NSD_CreateText} 0 11u 60% 12u "$SettingsDbUser"
  Pop $DbUserField
  ${NSD_CreateLabel} 0 30u 100% 10u "Пароль базы данных:"
  Pop $0
  ${NSD_CreatePassword} 0 41u 60% 12u "$SettingsDbPassword"
  Pop $DbPasswordField
  ${NSD_CreateLabel} 0 60u 100% 10u "Пароль доступа к ККМ:"
  Pop $0
  ${NSD_CreatePassword} 0 71u 60% 12u "$SettingsKkmPassword"
  Pop $KkmPasswordField
  ${NSD_CreateLabel} 0 95u 100% 30u "Пароли хранятся в vendral.ini рядом с Vendral.exe; файл доступен только администраторам и вашей учётной записи."
  Pop $0
  nsDialogs::Show
FunctionEnd

Function SettingsPageLeave
  ${NSD_GetText} $DbUserField $SettingsDbUser
  ${NSD_GetText} $DbPasswordField $SettingsDbPassword
  ${NSD_GetText} $KkmPasswordField $SettingsKkmPassword
  StrCpy $SettingsGiven 1
FunctionEnd

; Writes $0 to the open file $1 as UTF-8 (FileWrite would write the ANSI
; code page).
Function WriteUtf8
  System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p 0, i 0, p 0, p 0) i .r2'
  ${If} $2 > 1
    System::Alloc $2
    Pop $3
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p r3, i r2, p 0, p 0)'
    IntOp $2 $2 - 1 ; without the closing zero
    System::Call 'kernel32::WriteFile(p r1, p r3, i r2, *i .r4, p 0)'
    System::Free $3
  ${EndIf}
FunctionEnd

; Gives $0 (a file) the settings' access list: no inherited entries; SYSTEM
; and the Administrators full control; the account running the installer
; read access. Sets the error flag when it cannot.
Function ProtectSettingsFile
  ClearErrors
  ; The running account's identifier from its token.
  System::Call 'kernel32::GetCurrentProcess() p .r1'
  System::Call 'advapi32::OpenProcessToken(p r1, i 8, *p .r2) i .r3'
  ${If} $3 = 0
    SetErrors
    Return
  ${EndIf}
  System::Alloc 1024
  Pop $4
  System::Call 'advapi32::GetTokenInformation(p r2, i 1, p r4, i 1024, *i .r5) i .r3'
  System::Call 'kernel32::CloseHandle(p r2)'
  StrCpy $6 ""
  ${If} $3 <> 0
    System::Call '*$4(p .r5)'
    System::Call 'advapi32::ConvertSidToStringSidW(p r5, *p .r7) i .r3'
    ${If} $3 <> 0
      System::Call '*$7(&w256 .r6)'
      System::Call 'kernel32::LocalFree(p r7)'
    ${EndIf}
  ${EndIf}
  System::Free $4
  ${If} $6 == ""
    SetErrors
    Return
  ${EndIf}
  ; A protected access list: inherited entries dropped.
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;$6)", i 1, *p .r1, p 0) i .r3'
  ${If} $3 = 0
    SetErrors
    Return
  ${EndIf}
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r2, *p .r4, *i .r5) i .r3'
  ; DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION
  System::Call 'advapi32::SetNamedSecurityInfoW(w r0, i 1, i 0x80000004, p 0, p 0, p r4, p 0) i .r5'
  System::Call 'kernel32::LocalFree(p r1)'
  ${If} $5 <> 0
    SetErrors
  ${EndIf}
FunctionEnd

; One line of an existing file, kept unless it is the section's heading or a
; value written anew. $0: the line (as read); sets $9 to 1 to keep it.
Function KeepLine
  StrCpy $9 1
  ; The name before '=', without blanks.
  StrCpy $8 ""
  StrCpy $7 0
  ${Do}
    StrCpy $6 $0 1 $7
    ${If} $6 == ""
    ${OrIf} $6 == "="
      ${Break}
    ${EndIf}
    ${If} $6 != " "
    ${AndIf} $6 != "$\t"
    ${AndIf} $6 != "$\r"
    ${AndIf} $6 != "$\n"
      StrCpy $8 "$8$6"
    ${EndIf}
    IntOp $7 $7 + 1
  ${Loop}
  ${If} $8 == "[Settings]"
    StrCpy $9 0
  ${ElseIf} $6 == "="
    ${If} $8 == "DbUser"
    ${AndIf} $SettingsDbUser S!= $OldDbUser
      StrCpy $9 0
    ${ElseIf} $8 == "DbPassword"
    ${AndIf} $SettingsDbPassword S!= $OldDbPassword
      StrCpy $9 0
    ${ElseIf} $8 == "KkmPassword"
    ${AndIf} $SettingsKkmPassword S!= $OldKkmPassword
      StrCpy $9 0
    ${EndIf}
  ${EndIf}
FunctionEnd

; Called by the install section once the folder exists.
Function WriteSettings
  ${If} $SettingsGiven != 1
    Return
  ${EndIf}
  Call ReadOldSettings
  Call FillUnsetSettings
  IfFileExists "$INSTDIR\vendral.ini" 0 fresh
  ${If} $SettingsDbUser S== $OldDbUser
  ${AndIf} $SettingsDbPassword S== $OldDbPassword
  ${AndIf} $SettingsKkmPassword S== $OldKkmPassword
    DetailPrint "vendral.ini: настройки не изменились"
    Return
  ${EndIf}
  Delete "$INSTDIR\vendral.ini.old"
  Rename "$INSTDIR\vendral.ini" "$INSTDIR\vendral.ini.old"
  Goto write
  fresh:
  ; A new file gets every value.
  StrCpy $OldDbUser ""
  StrCpy $OldDbPassword "$\n"
  StrCpy $OldKkmPassword "$\n"
  write:
  ; The empty file gets its access list before any password is in it; it
  ; keeps that list when it is written.
  FileOpen $1 "$INSTDIR\vendral.ini" w
  FileClose $1
  StrCpy $0 "$INSTDIR\vendral.ini"
  Call ProtectSettingsFile
  ${If} ${Errors}
    Delete "$INSTDIR\vendral.ini"
    IfFileExists "$INSTDIR\vendral.ini.old" 0 +2
      Rename "$INSTDIR\vendral.ini.old" "$INSTDIR\vendral.ini"
    MessageBox MB_OK|MB_ICONSTOP "Не удалось закрыть доступ к $INSTDIR\vendral.ini: настройки не записаны." /SD IDOK
    Return
  ${EndIf}
  FileOpen $1 "$INSTDIR\vendral.ini" w
  StrCpy $0 "[Settings]$\r$\n"
  Call WriteUtf8
  ${If} $SettingsDbUser S!= $OldDbUser
    StrCpy $0 "DbUser=$SettingsDbUser$\r$\n"
    Call WriteUtf8
  ${EndIf}
  ${If} $SettingsDbPassword S!= $OldDbPassword
    StrCpy $0 "DbPassword=$SettingsDbPassword$\r$\n"
    Call WriteUtf8
  ${EndIf}
  ${If} $SettingsKkmPassword S!= $OldKkmPassword
    StrCpy $0 "KkmPassword=$SettingsKkmPassword$\r$\n"
    Call WriteUtf8
  ${EndIf}
  ; The other lines of the file as they were, byte for byte.
  IfFileExists "$INSTDIR\vendral.ini.old" 0 closed
  FileOpen $2 "$INSTDIR\vendral.ini.old" r
  ${Do}
    ClearErrors
    FileRead $2 $0
    ${If} ${Errors}
      ${Break}
    ${EndIf}
    Call KeepLine
    ${If} $9 = 1
      FileWrite $1 $0
    ${EndIf}
  ${Loop}
  FileClose $2
  Delete "$INSTDIR\vendral.ini.old"
  closed:
  FileClose $1
FunctionEnd

; The desktop shortcut the program offers, removed when it points at this
; installation's program.
Function un.RemoveShortcut
  SetShellVarContext current
  IfFileExists "$DESKTOP\Vendral.lnk" 0 done
  StrCpy $3 ""
  System::Call 'ole32::CoCreateInstance(g "{00021401-0000-0000-C000-000000000046}", p 0, i 1, g "{000214F9-0000-0000-C000-000000000046}", *p .r1) i .r0'
  ${If} $0 = 0
    System::Call '$1->0(g "{0000010b-0000-0000-C000-000000000046}", *p .r2) i .r0'
    ${If} $0 = 0
      System::Call '$2->5(w "$DESKTOP\Vendral.lnk", i 0) i .r0'
      ${If} $0 = 0
        System::Call '$1->3(w .r3, i ${NSIS_MAX_STRLEN}, p 0, i 0)'
      ${EndIf}
      System::Call '$2->2()'
    ${EndIf}
    System::Call '$1->2()'
  ${EndIf}
  ${If} $3 == "$INSTDIR\Vendral.exe"
    Delete "$DESKTOP\Vendral.lnk"
  ${EndIf}
  done:
FunctionEnd
