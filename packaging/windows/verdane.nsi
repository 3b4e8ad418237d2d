; The Windows installer: the folder `cmake --install` laid out (STAGE), put under Program Files,
; and the logon task of one wall imported. scripts/windows builds it with
;   makensis -DVERSION=1.0 -DSTAGE=DIR -DOUTFILE=SETUP.exe verdane.nsi
; Interactive, a page asks for the site code and the wall's account; silent, the command line
; gives them: setup.exe /S /SITE=KPA210 /WALLUSER=WALLPC\wall (without them no task is made).
Unicode true
; A 64-bit installer: it runs where the programs run (wine64 too, which has no 32-bit side).
Target amd64-unicode
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include nsDialogs.nsh
!include x64.nsh

Name "Verdane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Verdane"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Verdane"
; One value per site whose task this installer made, so removal deletes exactly those.
!define TASKS_KEY "Software\Verdane\Tasks"

Var Site
Var WallUser
Var SiteField
Var UserField

Page directory
Page custom TaskPage TaskPageLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; $0: the text, $1: the characters allowed; $2 comes back 1 when every character is one of them.
Function AllowedChars
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $2 1
  StrLen $4 $0
  StrCpy $3 0
  ${DoWhile} $3 < $4
    StrCpy $5 $0 1 $3
    StrCpy $6 0
    ${Do}
      StrCpy $7 $1 1 $6
      ${If} $7 == ""
        StrCpy $2 0
        ${Break}
      ${EndIf}
      ${If} $7 S== $5
        ${Break}
      ${EndIf}
      IntOp $6 $6 + 1
    ${Loop}
    ${If} $2 == 0
      ${Break}
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
FunctionEnd

; The site code and the account go into the task's XML and the task's command line: only
; characters that need no quoting in either. $2 comes back with the complaint, or empty.
Function CheckTaskInput
  StrCpy $2 ""
  ${If} $Site == ""
  ${AndIf} $WallUser == ""
    Return
  ${EndIf}
  StrCpy $0 $Site
  StrCpy $1 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"
  Call AllowedChars
  ${If} $Site == ""
  ${OrIf} $2 == 0
    StrCpy $2 "The site code must be letters, digits, '_' or '-' (e.g. KPA210)."
    Return
  ${EndIf}
  StrCpy $0 $WallUser
  StrCpy $1 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.\@ "
  Call AllowedChars
  ${If} $WallUser == ""
  ${OrIf} $2 == 0
    StrCpy $2 "The wall's account must be a user name such as wall or WALLPC\wall."
    Return
  ${EndIf}
  StrCpy $2 ""
FunctionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Verdane runs on 64-bit Windows only." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SITE=" $Site
  ClearErrors
  ${GetOptions} $0 "/WALLUSER=" $WallUser
  ClearErrors
FunctionEnd

; The folder's name goes into the task's XML too.
Function .onVerifyInstDir
  StrCpy $0 $INSTDIR
  StrCpy $1 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.\: ()"
  Call AllowedChars
  ${If} $2 == 0
    Abort
  ${EndIf}
FunctionEnd

Function TaskPage
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "The wall's logon task starts the dashboard when the wall's account logs on and brings it back after a crash. Leave both fields empty to make no task (it can be made later by running this installer again)."
  Pop $0
  ${NSD_CreateLabel} 0 44u 35% 12u "Site code:"
  Pop $0
  ${NSD_CreateText} 36% 42u 60% 12u $Site
  Pop $SiteField
  ${NSD_CreateLabel} 0 62u 35% 12u "Wall's account:"
  Pop $0
  ${NSD_CreateText} 36% 60u 60% 12u $WallUser
  Pop $UserField
  nsDialogs::Show
FunctionEnd

Function TaskPageLeave
  ${NSD_GetText} $SiteField $Site
  ${NSD_GetText} $UserField $WallUser
  Call CheckTaskInput
  ${If} $2 != ""
    MessageBox MB_ICONEXCLAMATION $2
    Abort
  ${EndIf}
FunctionEnd

; A running wall holds its files open: its task is ended and the program stopped first.
!macro StopWalls
  StrCpy $0 0
  ${Do}
    EnumRegValue $1 HKLM "${TASKS_KEY}" $0
    ${If} $1 == ""
      ${Break}
    ${EndIf}
    nsExec::Exec 'schtasks /End /TN "Verdane\$1"'
    Pop $2
    IntOp $0 $0 + 1
  ${Loop}
  nsExec::Exec 'taskkill /F /IM verdane.exe'
  Pop $2
!macroend

Section "Verdane"
  Call CheckTaskInput
  ${If} $2 != ""
    MessageBox MB_ICONSTOP $2 /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  SetRegView 64
  !insertmacro StopWalls
  SetOutPath $INSTDIR
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Verdane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Verdane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ${If} $Site != ""
    ; The task's XML from the template, in the UTF-16 the Task Scheduler reads.
    CreateDirectory "$INSTDIR\tasks"
    FileOpen $3 "$INSTDIR\verdane-task.xml" r
    FileOpen $4 "$INSTDIR\tasks\$Site.xml" w
    FileWriteWord $4 0xFEFF
    ${Do}
      ClearErrors
      FileRead $3 $5
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      ${WordReplace} $5 "@SITE@" $Site "+" $5
      ${WordReplace} $5 "@USER@" $WallUser "+" $5
      ${WordReplace} $5 "@INSTDIR@" $INSTDIR "+" $5
      FileWriteUTF16LE $4 $5
    ${Loop}
    FileClose $3
    FileClose $4
    nsExec::ExecToLog 'schtasks /Create /TN "Verdane\$Site" /XML "$INSTDIR\tasks\$Site.xml" /F'
    Pop $0
    ${If} $0 != 0
      MessageBox MB_ICONSTOP "The logon task Verdane\$Site could not be made (schtasks: $0)." /SD IDOK
      SetErrorLevel 1
      Abort
    ${EndIf}
    WriteRegStr HKLM "${TASKS_KEY}" $Site $WallUser
    DetailPrint "The task Verdane\$Site starts the wall at the next logon of $WallUser."
  ${EndIf}
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; The program's folder goes; each wall's VerdaneDB.ini, log and password key stay in its
; profile (README, "Windows": removal).
Section "Uninstall"
  !insertmacro StopWalls
  ${Do}
    EnumRegValue $1 HKLM "${TASKS_KEY}" 0
    ${If} $1 == ""
      ${Break}
    ${EndIf}
    nsExec::ExecToLog 'schtasks /Delete /TN "Verdane\$1" /F'
    Pop $2
    DeleteRegValue HKLM "${TASKS_KEY}" $1
  ${Loop}
  DeleteRegKey /ifempty HKLM "${TASKS_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Verdane"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\sqldrivers"
  RMDir /r "$INSTDIR\doc"
  RMDir /r "$INSTDIR\tasks"
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\verdane-wall.cmd"
  Delete "$INSTDIR\verdane-task.xml"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
