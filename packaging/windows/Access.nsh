; Who may change what runs with the passwords. Vendral.exe, the uninstaller
; (which an administrator runs elevated from the list of installed programs)
; and a folder the installer makes for them get a protected access list:
; SYSTEM and the Administrators full control, Users read and execute. The
; host program's own folder keeps its list: the installer only says, on its
; last page and in the details, when users at large may write into it.

; The program's files' list, and the folder's, whose entries its files and
; folders inherit (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE for Users).
!define PROGRAM_FILE_ACCESS "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)"
!define PROGRAM_FOLDER_ACCESS "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"

Var HostFolderNote ; the words on a folder users may write into

; Gives $0 (a file or folder) the access list $1 (in the security descriptor
; language), inherited entries dropped. Sets the error flag when it cannot.
Function GiveAccessList
  ClearErrors
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w r1, i 1, *p .r2, p 0) i .r3'
  ${If} $3 = 0
    SetErrors
    Return
  ${EndIf}
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r2, *i .r3, *p .r4, *i .r5) i .r3'
  ; DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION
  System::Call 'advapi32::SetNamedSecurityInfoW(w r0, i 1, i 0x80000004, p 0, p 0, p r4, p 0) i .r5'
  System::Call 'kernel32::LocalFree(p r2)'
  ${If} $5 <> 0
    SetErrors
  ${EndIf}
FunctionEnd

; $0 (a file the installer put there) given the program's list; a failure
; is said in the details.
Function ProtectProgramFile
  StrCpy $1 "${PROGRAM_FILE_ACCESS}"
  Call GiveAccessList
  ${If} ${Errors}
    DetailPrint "Не удалось закрыть изменение $0 для обычных пользователей."
  ${EndIf}
FunctionEnd

; $R1: 1 when $0's access list lets Everyone, Users or Authenticated Users
; add files to the folder or remove them, or change its list or owner (a right
; denied to them first does not count), 0 otherwise. A folder without a list
; is open to all; one whose list cannot be read counts as closed.
Function FolderOpenToUsers
  StrCpy $R1 0
  ; SE_FILE_OBJECT, DACL_SECURITY_INFORMATION
  System::Call 'advapi32::GetNamedSecurityInfoW(w r0, i 1, i 4, p 0, p 0, *p .r1, p 0, *p .r2) i .r3'
  ${If} $3 <> 0
    Return
  ${EndIf}
  ${If} $1 = 0
    StrCpy $R1 1
    System::Call 'kernel32::LocalFree(p r2)'
    Return
  ${EndIf}
  System::Call 'advapi32::ConvertStringSidToSidW(w "S-1-1-0", *p .R2)'
  System::Call 'advapi32::ConvertStringSidToSidW(w "S-1-5-32-545", *p .R3)'
  System::Call 'advapi32::ConvertStringSidToSidW(w "S-1-5-11", *p .R4)'
  ; ACL: revision, padding, size, the number of entries
  System::Call '*$1(&i1 .r3, &i1 .r3, &i2 .r3, &i2 .r4)'
  StrCpy $5 0 ; the entry
  StrCpy $R5 0 ; what is denied to users at large so far
  ${DoWhile} $5 < $4
    System::Call 'advapi32::GetAce(p r1, i r5, *p .r6) i .r3'
    IntOp $5 $5 + 1
    ${If} $3 = 0
      ${Continue}
    ${EndIf}
    ; ACE: type, flags, size, rights, then the security identifier
    System::Call '*$6(&i1 .r7, &i1 .r8, &i2 .r3, i .r9)'
    IntOp $3 $8 & 8 ; INHERIT_ONLY_ACE: not this folder's
    ${If} $3 <> 0
      ${Continue}
    ${EndIf}
    IntPtrOp $6 $6 + 8
    System::Call 'advapi32::EqualSid(p r6, p R2) i .r3'
    ${If} $3 = 0
      System::Call 'advapi32::EqualSid(p r6, p R3) i .r3'
    ${EndIf}
    ${If} $3 = 0
      System::Call 'advapi32::EqualSid(p r6, p R4) i .r3'
    ${EndIf}
    ${If} $3 = 0
      ${Continue}
    ${EndIf}
    ; GENERIC_ALL and GENERIC_WRITE as the file rights they stand for
    IntOp $3 $9 & 0x10000000
    ${If} $3 <> 0
      IntOp $9 $9 | 0x1F01FF
    ${EndIf}
    IntOp $3 $9 & 0x40000000
    ${If} $3 <> 0
      IntOp $9 $9 | 0x120116
    ${EndIf}
    ${If} $7 = 1 ; ACCESS_DENIED_ACE_TYPE
      IntOp $R5 $R5 | $9
    ${ElseIf} $7 = 0 ; ACCESS_ALLOWED_ACE_TYPE
      ; FILE_ADD_FILE, FILE_DELETE_CHILD, WRITE_DAC, WRITE_OWNER (a folder
      ; users may only add folders to, as under C:\, puts nothing beside
      ; the program)
      IntOp $3 $R5 ~
      IntOp $3 $3 & $9
      IntOp $3 $3 & 0xC0042
      ${If} $3 <> 0
        StrCpy $R1 1
        ${Break}
      ${EndIf}
    ${EndIf}
  ${Loop}
  System::Call 'kernel32::LocalFree(p R2)'
  System::Call 'kernel32::LocalFree(p R3)'
  System::Call 'kernel32::LocalFree(p R4)'
  System::Call 'kernel32::LocalFree(p r2)'
FunctionEnd

; The folder $INSTDIR made when missing, with the program's list before
; anything is put there ($R0 = 1 then); an existing one (the host
; program's, or one an earlier install made) keeps its list, and users at
; large who may write into it are said in the details and on the last page.
Function PrepareProgramFolder
  StrCpy $R0 0
  StrCpy $HostFolderNote ""
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    CreateDirectory "$INSTDIR"
    StrCpy $R0 1
    StrCpy $0 "$INSTDIR"
    StrCpy $1 "${PROGRAM_FOLDER_ACCESS}"
    Call GiveAccessList
    ${If} ${Errors}
      DetailPrint "Не удалось закрыть папку $INSTDIR для изменения обычными пользователями."
    ${EndIf}
    Return
  ${EndIf}
  StrCpy $0 "$INSTDIR"
  Call FolderOpenToUsers
  ${If} $R1 = 1
    StrCpy $HostFolderNote "Внимание: обычные пользователи могут записывать в папку $INSTDIR и подложить туда библиотеку для Vendral. Разрешите изменять её только администраторам."
    DetailPrint "$HostFolderNote"
  ${EndIf}
FunctionEnd
