; The technician's guide (docs/ru, in Russian): beside the program, with an
; entry in the Start menu for every user. Its uninstall section comes before
; the program's, which removes a folder the installer made once it is empty.
; scripts/package-windows.sh gives it as a text for Notepad (GUIDE=); the
; guide's own source serves where no such text is given.
!ifndef GUIDE
  !define GUIDE "../../docs/ru/руководство.md"
!endif
!define GUIDE_FILE "Vendral-руководство.txt"
!define GUIDE_LINK "Руководство Vendral.lnk"

Section "-Guide"
  SetOutPath "$INSTDIR"
  File "/oname=${GUIDE_FILE}" "${GUIDE}"
  SetShellVarContext all
  CreateShortCut "$SMPROGRAMS\${GUIDE_LINK}" "$INSTDIR\${GUIDE_FILE}"
  SetShellVarContext current
SectionEnd

Section "-un.Guide"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${GUIDE_LINK}"
  SetShellVarContext current
  Delete "$INSTDIR\${GUIDE_FILE}"
SectionEnd
