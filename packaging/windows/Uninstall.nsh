; The desktop shortcut the program offers lies on the desktop of the account
; that ran it. An uninstall run elevated over the technician's shoulder runs
; as the administrator, whose own desktop it is not: the shortcut is looked
; for on the desktops of the session's user and of the account named at the
; install (RunAsSid), as that account's registry gives them (the profile's
; Desktop folder when the account's registry is not loaded), and on the
; uninstaller's own.

; $R7: the security identifier of the session's user, empty when the
; session has none.
Function un.SessionUserSid
  StrCpy $R7 ""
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
  ${If} $4 == ""
    Return
  ${EndIf}
  ${If} $5 != ""
    StrCpy $4 "$5\$4"
  ${EndIf}
  System::Alloc 68 ; SECURITY_MAX_SID_SIZE
  Pop $1
  System::Call 'advapi32::LookupAccountNameW(p 0, w r4, p r1, *i 68, w .r2, *i ${NSIS_MAX_STRLEN}, *i .r3) i .r6'
  ${If} $6 <> 0
    System::Call 'advapi32::ConvertSidToStringSidW(p r1, *p .r5) i .r6'
    ${If} $6 <> 0
      System::Call 'kernel32::lstrcpynW(w .R7, p r5, i 256)'
      System::Call 'kernel32::LocalFree(p r5)'
    ${EndIf}
  ${EndIf}
  System::Free $1
FunctionEnd

; $R8: the desktop folder of the account whose security identifier is $R6;
; empty when neither its registry nor its profile says.
Function un.DesktopOf
  StrCpy $R8 ""
  ${If} $R6 == ""
    Return
  ${EndIf}
  ReadRegStr $R8 HKU "$R6\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders" "Desktop"
  ${If} $R8 == ""
    ReadRegStr $R8 HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList\$R6" "ProfileImagePath"
    ${If} $R8 != ""
      ExpandEnvStrings $R8 "$R8\Desktop"
    ${EndIf}
  ${EndIf}
  ClearErrors
FunctionEnd

Function un.RemoveShortcuts
  SetShellVarContext current
  StrCpy $R8 $DESKTOP
  Call un.RemoveShortcut
  Call un.SessionUserSid
  StrCpy $R6 $R7
  Call un.DesktopOf
  Call un.RemoveShortcut
  ReadRegStr $R6 HKLM "${UNINSTALL_KEY}" "RunAsSid"
  Call un.DesktopOf
  Call un.RemoveShortcut
  ClearErrors
FunctionEnd
