; An install where Vendral is installed already: the folder of the last
; install (InstallDirRegKey) is the one offered, and the one a silent install
; without /D= takes. An install into another folder moves the installation:
; vendral.ini goes along (or, where the new folder has its own, goes), and
; the old folder keeps nothing of Vendral's, the passwords least of all.

Var InstalledFolder ; where Vendral is installed, empty when it is not
Var InstalledFolderMade ; 1 when the installer made that folder
Var SettingsMoved ; 1 when vendral.ini was copied here and needs its list again

; $0 without a closing backslash (a drive's root, "C:\", keeps its own):
; one folder is compared as one string however it was typed.
Function WithoutClosingBackslash
  StrCpy $1 $0 1 -1
  StrLen $2 $0
  ${If} $1 == "\"
  ${AndIf} $2 > 3
    StrCpy $0 $0 -1
  ${EndIf}
FunctionEnd

Function FindInstalledFolder
  StrCpy $SettingsMoved 0
  ClearErrors
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  Call WithoutClosingBackslash
  StrCpy $InstalledFolder $0
  ReadRegDWORD $InstalledFolderMade HKLM "${UNINSTALL_KEY}" "FolderMadeByInstaller"
  ClearErrors
FunctionEnd

; $R9: the vendral.ini whose values the settings page shows: the one in the
; chosen folder, else the installed one that the install will move there.
Function SettingsFileToRead
  StrCpy $R9 "$INSTDIR\vendral.ini"
  ${IfNot} ${FileExists} $R9
  ${AndIf} $InstalledFolder != ""
  ${AndIf} $InstalledFolder != $INSTDIR
  ${AndIf} ${FileExists} "$InstalledFolder\vendral.ini"
    StrCpy $R9 "$InstalledFolder\vendral.ini"
  ${EndIf}
FunctionEnd

; Called by the install section once the new folder exists, before its
; files are written.
Function MoveInstallation
  ${If} $InstalledFolder == ""
  ${OrIf} $InstalledFolder == $INSTDIR
    Return
  ${EndIf}
  ${If} ${FileExists} "$InstalledFolder\vendral.ini"
    ${If} ${FileExists} "$INSTDIR\vendral.ini"
      Delete "$InstalledFolder\vendral.ini"
      DetailPrint "vendral.ini в $InstalledFolder удалён: в $INSTDIR есть свой."
    ${Else}
      ; Renamed on the same disk, the file keeps its access list; copied to
      ; another, it is given its list again (WriteSettings).
      ClearErrors
      Rename "$InstalledFolder\vendral.ini" "$INSTDIR\vendral.ini"
      ${If} ${Errors}
        CopyFiles /SILENT "$InstalledFolder\vendral.ini" "$INSTDIR\vendral.ini"
        Delete "$InstalledFolder\vendral.ini"
        StrCpy $SettingsMoved 1
      ${EndIf}
      DetailPrint "vendral.ini перенесён из $InstalledFolder в $INSTDIR."
    ${EndIf}
    ${If} ${FileExists} "$InstalledFolder\vendral.ini"
      DetailPrint "Не удалось удалить $InstalledFolder\vendral.ini: удалите его вручную."
    ${EndIf}
  ${EndIf}
  Delete "$InstalledFolder\vendral.ini.old"
  Delete "$InstalledFolder\Vendral.exe"
  Delete "$InstalledFolder\vendral-user.sql"
  Delete "$InstalledFolder\Vendral-uninstall.exe"
  ${If} $InstalledFolderMade = 1
    RMDir "$InstalledFolder"
  ${EndIf}
  DetailPrint "Vendral перенесён из $InstalledFolder в $INSTDIR."
FunctionEnd
