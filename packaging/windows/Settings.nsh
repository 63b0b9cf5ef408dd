; Vendral's settings file, vendral.ini beside the program: the installer's
; page for it, the silent install's options, and its writing.
;
; The file is UTF-8, section [Settings]. It holds passwords: it is made with
; an access list of its own before anything is written into it, giving full
; control to SYSTEM and the Administrators and read access to the account
; that runs Vendral (under UAC the Administrators group does not count for a
; normal start), and nothing to Everyone, Users or Authenticated Users. That
; account is named on the settings page, preset to the user of the session
; that started the installer (not the elevated installer's own account: the
; administrator whose password was typed at the UAC prompt, or SYSTEM for a
; pushed install), or by /RUNAS=DOMAIN\user; the system must know it. An
; existing file is read in its own encoding, as Vendral reads it (UTF-16
; with its byte-order mark, UTF-8, else Windows-1251), and keeps its lines:
; when values change, the whole file is written anew in UTF-8 with only
; those values' lines new; its access list is given again on every install
; that names settings or the account, or moves the file.

Var SettingsDbUser
Var SettingsDbPassword
Var SettingsKkmPassword
Var SettingsRunAs ; the account that runs Vendral, DOMAIN\user
Var RunAsSid ; its security identifier, once the system has found it
Var RunAsField
; What the file held (or the defaults): a value equal to it is not written.
Var OldDbUser
Var OldDbPassword
Var OldKkmPassword
Var SettingsGiven ; 1 when the page or the command line gave settings
Var DbUserField
Var DbPasswordField
Var KkmPasswordField

; The settings file $0 decoded as Vendral decodes it (above) into $1, as
; UTF-16LE with its byte-order mark (the form both the system's ini reading
; and FileReadUTF16LE take on any Windows, whatever its code page). Sets the
; error flag when $0 cannot be read.
Function DecodeSettingsFile
  ClearErrors
  FileOpen $2 $0 r
  ${If} ${Errors}
    Return
  ${EndIf}
  FileSeek $2 0 END $3
  FileSeek $2 0 SET
  IntOp $4 $3 + 4
  System::Alloc $4 ; zero-filled
  Pop $4
  System::Call 'kernel32::ReadFile(p r2, p r4, i r3, *i .r5, p 0) i .r6'
  FileClose $2
  System::Call '*$4(&i1 .r8, &i1 .r9, &i1 .R7)'
  IntOp $8 $8 & 0xFF
  IntOp $9 $9 & 0xFF
  IntOp $R7 $R7 & 0xFF
  StrCpy $7 0 ; the text decoded into a buffer of its own
  ${If} $5 >= 2
  ${AndIf} $8 = 0xFF
  ${AndIf} $9 = 0xFE
    IntPtrOp $2 $4 + 2
    IntOp $6 $5 - 2
  ${Else}
    ; UTF-8 when the bytes are (its byte-order mark left out), else 1251
    StrCpy $3 65001
    StrCpy $2 $4
    ${If} $5 >= 3
    ${AndIf} $8 = 0xEF
    ${AndIf} $9 = 0xBB
    ${AndIf} $R7 = 0xBF
      IntPtrOp $2 $4 + 3
      IntOp $5 $5 - 3
    ${EndIf}
    StrCpy $6 0
    ${If} $5 > 0
      ; MB_ERR_INVALID_CHARS
      System::Call 'kernel32::MultiByteToWideChar(i 65001, i 8, p r2, i r5, p 0, i 0) i .r6'
      ${If} $6 = 0
        StrCpy $3 1251
        System::Call 'kernel32::MultiByteToWideChar(i 1251, i 0, p r2, i r5, p 0, i 0) i .r6'
      ${EndIf}
      IntOp $7 $6 * 2
      IntOp $7 $7 + 2
      System::Alloc $7
      Pop $7
      System::Call 'kernel32::MultiByteToWideChar(i r3, i 0, p r2, i r5, p r7, i r6) i .r6'
      StrCpy $2 $7
    ${EndIf}
    IntOp $6 $6 * 2 ; bytes
  ${EndIf}
  FileOpen $3 $1 w
  FileWriteWord $3 0xFEFF
  System::Call 'kernel32::WriteFile(p r3, p r2, i r6, *i .r5, p 0)'
  FileClose $3
  ${If} $7 <> 0
    System::Free $7
  ${EndIf}
  System::Free $4
  ClearErrors
FunctionEnd

; The values vendral.ini holds now (or the installed one that the install
; moves here), the defaults where it has none.
Function ReadOldSettings
  StrCpy $OldDbUser "SYSDBA"
  StrCpy $OldDbPassword ""
  StrCpy $OldKkmPassword ""
  Call SettingsFileToRead
  IfFileExists $R9 0 done
  InitPluginsDir
  StrCpy $0 $R9
  StrCpy $1 "$PLUGINSDIR\settings-utf16.ini"
  Call DecodeSettingsFile
  ${If} ${Errors}
    Goto done
  ${EndIf}
  ReadINIStr $0 "$PLUGINSDIR\settings-utf16.ini" "Settings" "DbUser"
  ${IfNot} ${Errors}
    StrCpy $OldDbUser $0
  ${EndIf}
  ClearErrors
  ReadINIStr $OldDbPassword "$PLUGINSDIR\settings-utf16.ini" "Settings" "DbPassword"
  ReadINIStr $OldKkmPassword "$PLUGINSDIR\settings-utf16.ini" "Settings" "KkmPassword"
  ClearErrors
  ; The copy holds the passwords: it goes once read.
  Delete "$PLUGINSDIR\settings-utf16.ini"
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
  Call PresetRunAs
  !insertmacro MUI_HEADER_TEXT "Настройки Vendral" "Подключение к базе данных Koravel и пароль ККМ (файл vendral.ini)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0u 100% 10u "Пользователь базы данных:"
  Pop $0
  ${NSD_CreateText} 0 11u 60% 12u "$SettingsDbUser"
  Pop $DbUserField
  ${NSD_CreateLabel} 62% 9u 38% 48u "Лучше не SYSDBA, а пользователь только с нужными правами: см. vendral-user.sql рядом с Vendral.exe."
  Pop $0
  ${NSD_CreateLabel} 0 30u 60% 10u "Пароль базы данных:"
  Pop $0
  ${NSD_CreatePassword} 0 41u 60% 12u "$SettingsDbPassword"
  Pop $DbPasswordField
  ${NSD_CreateLabel} 0 60u 100% 10u "Пароль доступа к ККМ:"
  Pop $0
  ${NSD_CreatePassword} 0 71u 60% 12u "$SettingsKkmPassword"
  Pop $KkmPasswordField
  ${NSD_CreateLabel} 0 90u 100% 10u "Учётная запись, от имени которой запускается Vendral (ДОМЕН\пользователь):"
  Pop $0
  ${NSD_CreateText} 0 101u 60% 12u "$SettingsRunAs"
  Pop $RunAsField
  ${NSD_CreateLabel} 0 118u 100% 20u "Пароли хранятся в vendral.ini рядом с Vendral.exe; файл доступен только администраторам и этой учётной записи."
  Pop $0
  nsDialogs::Show
FunctionEnd

; An account the system does not know is refused: the page stays.
Function SettingsPageLeave
  ${NSD_GetText} $RunAsField $SettingsRunAs
  Call FindRunAs
  ${If} $RunAsSid == ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "Учётная запись «$SettingsRunAs» не найдена. Укажите пользователя, от имени которого запускается Vendral, в виде ДОМЕН\пользователь (для локальной учётной записи — ИМЯ_КОМПЬЮТЕРА\пользователь)."
    Abort
  ${EndIf}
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

; $0: the user of the interactive session that started the installer, as
; DOMAIN\user; empty when the session has none (a service's).
Function SessionUser
  StrCpy $0 ""
  StrCpy $4 ""
  StrCpy $5 ""
  ; WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSUserName (5), WTSDomainName (7)
  System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i -1, i 5, *p .r1, *i .r2) i .r3'
  ${If} $3 <> 0
    System::Call 'kernel32::lstrcpynW(w .r4, p r1, i 256)'
    System::Call 'wtsapi32::WTSFreeMemory(p r1)'
  ${EndIf}
  System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i -1, i 7, *p .r1, *i .r2) i .r3'
  ${If} $3 <> 0
    System::Call 'kernel32::lstrcpynW(w .r5, p r1, i 256)'
    System::Call 'wtsapi32::WTSFreeMemory(p r1)'
  ${EndIf}
  ${If} $4 != ""
    StrCpy $0 $4
    ${If} $5 != ""
      StrCpy $0 "$5\$4"
    ${EndIf}
  ${EndIf}
FunctionEnd

; $0: the installer's own account (its token's user), as DOMAIN\user.
Function InstallerUser
  StrCpy $0 ""
  System::Call 'kernel32::GetCurrentProcess() p .r1'
  System::Call 'advapi32::OpenProcessToken(p r1, i 8, *p .r2) i .r3'
  ${If} $3 = 0
    Return
  ${EndIf}
  System::Alloc 1024
  Pop $4
  System::Call 'advapi32::GetTokenInformation(p r2, i 1, p r4, i 1024, *i .r5) i .r3'
  System::Call 'kernel32::CloseHandle(p r2)'
  ${If} $3 <> 0
    System::Call '*$4(p .r5)'
    System::Call 'advapi32::LookupAccountSidW(p 0, p r5, w .r6, *i ${NSIS_MAX_STRLEN}, w .r7, *i ${NSIS_MAX_STRLEN}, *i .r8) i .r3'
    ${If} $3 <> 0
      StrCpy $0 $6
      ${If} $7 != ""
        StrCpy $0 "$7\$6"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  System::Free $4
FunctionEnd

; The account that runs Vendral when nothing names it: the session's user,
; else the installer's own.
Function PresetRunAs
  ${If} $SettingsRunAs == ""
    Call SessionUser
    ${If} $0 == ""
      Call InstallerUser
    ${EndIf}
    StrCpy $SettingsRunAs $0
  ${EndIf}
FunctionEnd

; Looks $SettingsRunAs up with the system's account lookup: $RunAsSid is its
; security identifier, empty when the system knows no user of that name.
Function FindRunAs
  StrCpy $RunAsSid ""
  ${If} $SettingsRunAs == ""
    Return
  ${EndIf}
  System::Alloc 68 ; SECURITY_MAX_SID_SIZE
  Pop $1
  StrCpy $7 $SettingsRunAs ; passed from a register: a name may hold a quote
  System::Call 'advapi32::LookupAccountNameW(p 0, w r7, p r1, *i 68, w .r2, *i ${NSIS_MAX_STRLEN}, *i .r3) i .r4'
  ${If} $4 <> 0
    System::Call 'advapi32::ConvertSidToStringSidW(p r1, *p .r5) i .r4'
    ${If} $4 <> 0
      System::Call 'kernel32::lstrcpynW(w .r6, p r5, i 256)'
      System::Call 'kernel32::LocalFree(p r5)'
      ; A user (SidTypeUser), not a group, which would give the file to all
      ; its members; or SYSTEM, the account of a pushed install that names
      ; none, which has full control anyway.
      ${If} $3 = 1
      ${OrIf} $6 == "S-1-5-18"
        StrCpy $RunAsSid $6
      ${EndIf}
    ${EndIf}
  ${EndIf}
  System::Free $1
FunctionEnd

; Gives $0 (a file) the settings' access list: no inherited entries; SYSTEM
; and the Administrators full control; the account that runs Vendral
; ($RunAsSid) read access. Sets the error flag when it cannot.
Function ProtectSettingsFile
  ClearErrors
  StrCpy $6 $RunAsSid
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
  ${AndIf} $SettingsRunAs == ""
  ${AndIf} $SettingsMoved != 1
    Return
  ${EndIf}
  Call PresetRunAs
  Call FindRunAs
  ${If} $RunAsSid == ""
    MessageBox MB_OK|MB_ICONSTOP "Учётная запись «$SettingsRunAs» не найдена: настройки не записаны." /SD IDOK
    SetErrorLevel 2
    Return
  ${EndIf}
  ; The uninstaller looks for the program's desktop shortcut on this
  ; account's desktop too.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "RunAsSid" $RunAsSid
  ; Only the account named: the file keeps its values and gets its access
  ; list again.
  ${If} $SettingsGiven != 1
    IfFileExists "$INSTDIR\vendral.ini" protect
    Return
  ${EndIf}
  Call ReadOldSettings
  Call FillUnsetSettings
  IfFileExists "$INSTDIR\vendral.ini" 0 fresh
  ${If} $SettingsDbUser S== $OldDbUser
  ${AndIf} $SettingsDbPassword S== $OldDbPassword
  ${AndIf} $SettingsKkmPassword S== $OldKkmPassword
    DetailPrint "vendral.ini: настройки не изменились"
    Goto protect
  ${EndIf}
  Delete "$INSTDIR\vendral.ini.old"
  Rename "$INSTDIR\vendral.ini" "$INSTDIR\vendral.ini.old"
  StrCpy $0 "$INSTDIR\vendral.ini.old"
  StrCpy $1 "$PLUGINSDIR\settings-utf16.ini"
  Call DecodeSettingsFile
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
    Delete "$PLUGINSDIR\settings-utf16.ini"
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
  ; The other lines of the file, each as it read, in UTF-8 now.
  IfFileExists "$PLUGINSDIR\settings-utf16.ini" 0 closed
  FileOpen $R6 "$PLUGINSDIR\settings-utf16.ini" r
  FileSeek $R6 2 SET ; past the byte-order mark
  ${Do}
    ClearErrors
    FileReadUTF16LE $R6 $0
    ${If} ${Errors}
      ${Break}
    ${EndIf}
    Call KeepLine
    ${If} $9 = 1
      Call WriteUtf8
    ${EndIf}
  ${Loop}
  FileClose $R6
  Delete "$PLUGINSDIR\settings-utf16.ini"
  Delete "$INSTDIR\vendral.ini.old"
  closed:
  FileClose $1
  Return

  ; The values unchanged: the file as it is, its access list given again
  ; (the account may be another than the last install's).
  protect:
  StrCpy $0 "$INSTDIR\vendral.ini"
  Call ProtectSettingsFile
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Не удалось закрыть доступ к $INSTDIR\vendral.ini." /SD IDOK
    SetErrorLevel 2
  ${EndIf}
FunctionEnd

; The desktop shortcut the program offers, removed from the desktop folder
; $R8 when it points at this installation's program.
Function un.RemoveShortcut
  StrCmp $R8 "" done
  IfFileExists "$R8\Vendral.lnk" 0 done
  StrCpy $3 ""
  System::Call 'ole32::CoCreateInstance(g "{00021401-0000-0000-C000-000000000046}", p 0, i 1, g "{000214F9-0000-0000-C000-000000000046}", *p .r1) i .r0'
  ${If} $0 = 0
    System::Call '$1->0(g "{0000010b-0000-0000-C000-000000000046}", *p .r2) i .r0'
    ${If} $0 = 0
      System::Call '$2->5(w "$R8\Vendral.lnk", i 0) i .r0'
      ${If} $0 = 0
        System::Call '$1->3(w .r3, i ${NSIS_MAX_STRLEN}, p 0, i 0)'
      ${EndIf}
      System::Call '$2->2()'
    ${EndIf}
    System::Call '$1->2()'
  ${EndIf}
  ${If} $3 == "$INSTDIR\Vendral.exe"
    Delete "$R8\Vendral.lnk"
  ${EndIf}
  done:
FunctionEnd
