; The Windows installer: Russian, Unicode. It asks for the host program's
; folder (warning when that folder holds no koravel.ini) and for Vendral's
; settings (the database user and password, the registrar's password, the
; account that runs Vendral), puts
; Vendral.exe there with an uninstaller and the SQL for a database user with
; only the rights Vendral needs (vendral-user.sql), writes vendral.ini, and
; enters the program in the system's list of installed programs.
;
; Silent: Vendral-…-setup.exe /S [/DBUSER=…] [/DBPASSWORD=…] [/KKMPASSWORD=…] [/RUNAS=DOMAIN\user]
; /D=<folder>, each option one argument (quoted when its value has blanks:
; "/DBPASSWORD=Kas sa"). A silent install leaves vendral.ini as it is unless
; settings are given; an install over an existing one keeps it unless they
; change. A silent install into a folder without koravel.ini installs and
; ends with exit code 3. Without /D= an install goes where Vendral is
; installed already (the folder page offers that folder too); into another
; folder it moves the installation there, vendral.ini with it.
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0.1 -DPROGRAM=<Vendral.exe> -DICON=<vendral.ico>
;            -DOUTFILE=<setup.exe> Vendral.nsi
Unicode true
; The shipped installer is 32-bit, as the program is; the tests build a 64-bit
; one (-DTARGET=amd64-unicode) where no 32-bit program runs.
!ifdef TARGET
  Target ${TARGET}
!endif
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vendral"
; The journals stay with each user, as the program keeps them.
!define JOURNALS_KEPT "Журналы работы Vendral не удалены: они хранятся у каждого пользователя в папке %LOCALAPPDATA%\Vendral (C:\Users\<пользователь>\AppData\Local\Vendral)."

!include "Access.nsh"
!include "Upgrade.nsh"
!include "Uninstall.nsh"

Name "Vendral ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "C:\Koravel"
; An upgrade goes where Vendral is installed.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Vendral ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductName" "Vendral"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка Vendral"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Vendral"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_DIRECTORYPAGE_TEXT_TOP "Укажите папку программы Koravel (в ней лежит koravel.ini): Vendral будет установлен рядом с ней."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckHostFolder
!insertmacro MUI_PAGE_DIRECTORY
Page custom SettingsPage SettingsPageLeave
!insertmacro MUI_PAGE_INSTFILES
; The last page offers to start Vendral, unless the folder holds no
; koravel.ini (Vendral would find no counter number there).
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Запустить Vendral"
!define MUI_FINISHPAGE_RUN_FUNCTION StartVendral
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
; A host folder users at large may write into is said here (Access.nsh),
; in place of the words on the button (set by the install section).
Var FinishPageText
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "$FinishPageText"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The uninstall's last page says where the journals stay.
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "$(MUI_UNTEXT_FINISH_INFO_TEXT)$\r$\n$\r$\n${JOURNALS_KEPT}"
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "Russian"

; Vendral reads the counter number from koravel.ini beside it.
Function CheckHostFolder
  IfFileExists "$INSTDIR\koravel.ini" done
  MessageBox MB_YESNO|MB_ICONEXCLAMATION "В папке $INSTDIR нет файла koravel.ini: похоже, это не папка программы Koravel.$\r$\n$\r$\nВсё равно установить Vendral сюда?" IDYES done
  Abort
  done:
FunctionEnd

!include "Settings.nsh"

Function FinishPageShow
  ${IfNot} ${FileExists} "$INSTDIR\koravel.ini"
    ${NSD_Uncheck} $mui.FinishPage.Run
  ${EndIf}
FunctionEnd

; Vendral is started through the shell, as the session's user starts it: the
; installer runs elevated (under UAC perhaps as another account), and Vendral
; started from it would run elevated too, unvirtualized, with another view of
; the engine's configuration than the host program's.
Function StartVendral
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\Vendral.exe"'
FunctionEnd

Function .onInit
  Call SettingsFromCommandLine
  Call FindInstalledFolder
FunctionEnd


; The exit code of a silent install into a folder without koravel.ini, the
; warning of the folder page: Vendral is installed, but is not where the host
; program is.
!define EXIT_NO_HOST_INI 3

Section "Vendral"
  ; A folder the installer makes is removed again by the uninstaller, once
  ; empty; the host program's folder stays. Installed again into the same
  ; folder, the folder is still the one the first install made, or not.
  StrCpy $0 $INSTDIR
  Call WithoutClosingBackslash
  StrCpy $INSTDIR $0
  Call PrepareProgramFolder
  ${If} $InstalledFolder == $INSTDIR
  ${AndIf} $InstalledFolderMade = 1
    StrCpy $R0 1
  ${EndIf}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "FolderMadeByInstaller" $R0
  Call MoveInstallation
  SetOutPath "$INSTDIR"
  File "/oname=Vendral.exe" "${PROGRAM}"
  StrCpy $0 "$INSTDIR\Vendral.exe"
  Call ProtectProgramFile
  ; How to make a database user with only the rights Vendral needs.
  File "/oname=vendral-user.sql" "../vendral-user.sql"
  Call WriteSettings
  ; The entry in the Start menu, for every user of the workstation.
  SetShellVarContext all
  CreateShortCut "$SMPROGRAMS\Vendral.lnk" "$INSTDIR\Vendral.exe"
  SetShellVarContext current
  ${IfNot} ${FileExists} "$INSTDIR\koravel.ini"
    DetailPrint "В папке $INSTDIR нет файла koravel.ini: похоже, это не папка программы Koravel."
    ; Unless the settings failed (exit code 2), which says more.
    GetErrorLevel $0
    ${If} ${Silent}
    ${AndIf} $0 < 1
      SetErrorLevel ${EXIT_NO_HOST_INI}
    ${EndIf}
  ${EndIf}
  WriteUninstaller "$INSTDIR\Vendral-uninstall.exe"
  StrCpy $0 "$INSTDIR\Vendral-uninstall.exe"
  Call ProtectProgramFile
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vendral"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Vendral.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Vendral-uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Vendral-uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  StrCpy $FinishPageText "$(MUI_TEXT_FINISH_INFO_TEXT)"
  ${If} $HostFolderNote != ""
    StrCpy $FinishPageText "Установка Vendral ${VERSION} выполнена.$\r$\n$\r$\n$HostFolderNote"
  ${EndIf}
SectionEnd

!include "Guide.nsh"

; What the installer put there goes, with vendral.ini (and the copy an
; interrupted writing of it left), the Start menu entry, the desktop shortcut
; the program offered when it points at this program (on the desktop of the
; session's user and of the account that runs Vendral, as well as the
; uninstaller's own), and the folder when the installer made it and it is
; empty now; the host program's files, the driver and the journals stay.
Section "Uninstall"
  Call un.RemoveShortcuts
  SetShellVarContext all
  Delete "$SMPROGRAMS\Vendral.lnk"
  SetShellVarContext current
  Delete "$INSTDIR\vendral.ini"
  Delete "$INSTDIR\vendral.ini.old"
  Delete "$INSTDIR\Vendral.exe"
  Delete "$INSTDIR\vendral-user.sql"
  Delete "$INSTDIR\Vendral-uninstall.exe"
  ClearErrors
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "FolderMadeByInstaller"
  ${If} $0 = 1
    RMDir "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DetailPrint "${JOURNALS_KEPT}"
SectionEnd
