; The Windows installer of ZEMTAR Service, made by packaging/windows/make-installer with makensis:
;   makensis -DVERSION=<x.y.z> -DPROGRAMS=<the folder to install> -DFILES=<its file list, .nsh>
;            -DLICENSE=<licence text> -DICON=<.ico> -DBITMAP=<164 x 314 .bmp> -DOUTFILE=<installer>
;            zemtar.nsi
; It installs the folder (the programs, Qt's DLLs and plugins, the read-me and the licence texts)
; for every user, with Start-menu entries, an optional desktop shortcut, an entry among the
; installed programs and an uninstaller. A version installed before is uninstalled first (by its
; own uninstaller, which knows its own files), so that an upgrade leaves one entry and one set of
; files. /S installs and uninstalls silently. While the tool runs it changes nothing: it says so
; and waits (silently, it ends with status 5).
; A 64-bit installer, like the programs: it runs on the Windows that runs them, and under a Wine
; without its 32-bit half.
Target amd64-unicode
ManifestDPIAware true
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define PRODUCT "ZEMTAR Service"
!define PUBLISHER "ZEMTAR Service maintainers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZEMTAR Service"
; The status with which a silent install or uninstall ends when the tool runs.
!define STATUS_RUNNING 5

Name "${PRODUCT} ${VERSION}"
Caption "${PRODUCT} ${VERSION}"
UninstallCaption "${PRODUCT} ${VERSION}"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${BITMAP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${BITMAP}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

; Welcome, the licence, the folder, the desktop shortcut, installing, finish (run the tool, or read
; the read-me).
!define MUI_WELCOMEPAGE_TEXT "$(Welcome)"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "$(ShortcutsHeader)"
!define MUI_PAGE_HEADER_SUBTEXT "$(ShortcutsSubheader)"
!define MUI_COMPONENTSPAGE_TEXT_TOP "$(ShortcutsTop)"
!define MUI_COMPONENTSPAGE_TEXT_COMPLIST "$(ShortcutsList)"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(RunTool)"
!define MUI_FINISHPAGE_RUN_FUNCTION RunTool
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\readme.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "$(ShowReadme)"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString ShortcutsHeader ${LANG_ENGLISH} "Shortcuts"
LangString ShortcutsHeader ${LANG_SIMPCHINESE} "快捷方式"
LangString ShortcutsSubheader ${LANG_ENGLISH} "Where ${PRODUCT} can be started from."
LangString ShortcutsSubheader ${LANG_SIMPCHINESE} "从哪里启动 ${PRODUCT}。"
LangString ShortcutsTop ${LANG_ENGLISH} "${PRODUCT} is added to the Start menu. It can also have a shortcut on the desktop."
LangString ShortcutsTop ${LANG_SIMPCHINESE} "${PRODUCT} 将添加到“开始”菜单，也可以在桌面上创建快捷方式。"
LangString ShortcutsList ${LANG_ENGLISH} "Install:"
LangString ShortcutsList ${LANG_SIMPCHINESE} "安装："
LangString ProgramSection ${LANG_ENGLISH} "${PRODUCT} and its Start-menu entry"
LangString ProgramSection ${LANG_SIMPCHINESE} "${PRODUCT} 及其“开始”菜单项"
LangString DesktopSection ${LANG_ENGLISH} "A shortcut on the desktop"
LangString DesktopSection ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString RunTool ${LANG_ENGLISH} "Start ${PRODUCT}"
LangString RunTool ${LANG_SIMPCHINESE} "启动 ${PRODUCT}"
LangString ShowReadme ${LANG_ENGLISH} "Show the read-me"
LangString ShowReadme ${LANG_SIMPCHINESE} "显示自述文件"
LangString Welcome ${LANG_ENGLISH} "This installs ${PRODUCT} ${VERSION}, the service tool for ZEMTAR field modules: its window and its command line, zemtar-cli.$\r$\n$\r$\nA version installed before is replaced. If ${PRODUCT} is running, close it first.$\r$\n$\r$\nClick Next to continue."
LangString Welcome ${LANG_SIMPCHINESE} "将安装 ${PRODUCT} ${VERSION}，即 ZEMTAR 现场模块的维护工具：其窗口和命令行程序 zemtar-cli。$\r$\n$\r$\n之前安装的版本将被替换。如果 ${PRODUCT} 正在运行，请先关闭它。$\r$\n$\r$\n单击“下一步”继续。"
LangString Running ${LANG_ENGLISH} "${PRODUCT} is running (its window, or zemtar-cli in a console window).$\r$\n$\r$\nClose it, then press Retry. Cancel stops here and changes nothing."
LangString Running ${LANG_SIMPCHINESE} "${PRODUCT} 正在运行（其窗口，或控制台窗口中的 zemtar-cli）。$\r$\n$\r$\n请先关闭它，然后按“重试”。按“取消”将在此停止，不做任何更改。"
LangString OldNotRemoved ${LANG_ENGLISH} "The version of ${PRODUCT} installed before could not be removed (its uninstaller ended with status $0). Nothing was installed."
LangString OldNotRemoved ${LANG_SIMPCHINESE} "无法移除之前安装的 ${PRODUCT}（其卸载程序以状态 $0 结束）。未安装任何内容。"

; Whether a program of the tool runs from the folder: Windows does not let a running program's
; file be opened for writing, so an open that fails means the program runs (or something else
; holds the file, which would make the install fail as well). Asks to close it and retry; Cancel
; (and a silent run) ends with STATUS_RUNNING, before anything is changed.
!macro CHECK_NOT_RUNNING un
Function ${un}CheckNotRunning
  Exch $R0 ; the folder
  Push $R1
  Push $R2
  again:
  ${ForEach} $R1 0 1 + 1
    ${If} $R1 = 0
      StrCpy $R2 "$R0\zemtar.exe"
    ${Else}
      StrCpy $R2 "$R0\zemtar-cli.exe"
    ${EndIf}
    ${If} ${FileExists} $R2
      ClearErrors
      FileOpen $R2 $R2 a
      ${If} ${Errors}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY again
        SetErrorLevel ${STATUS_RUNNING}
        Quit
      ${EndIf}
      FileClose $R2
    ${EndIf}
  ${Next}
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd
!macroend
!insertmacro CHECK_NOT_RUNNING ""
!insertmacro CHECK_NOT_RUNNING "un."

; The file list of the folder (made by make-installer from it): ZEMTAR_INSTALL_FILES and
; ZEMTAR_UNINSTALL_FILES.
!include "${FILES}"

Section "$(ProgramSection)" SecProgram
  SectionIn RO
  Push $INSTDIR
  Call CheckNotRunning

  ; A version installed before goes first, by its own uninstaller, wherever it was installed: it
  ; removes the files it installed (also those this version no longer has), its shortcuts and its
  ; entry. _? runs it in place and waits for it; then its own file is left to remove.
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 != ""
  ${AndIf} ${FileExists} "$R0\uninstall.exe"
    Push $R0
    Call CheckNotRunning
    DetailPrint "Removing the version installed before ($R0)"
    ExecWait '"$R0\uninstall.exe" /S _?=$R0' $0
    ${If} $0 != 0
      MessageBox MB_OK|MB_ICONSTOP "$(OldNotRemoved)" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    Delete "$R0\uninstall.exe"
    RMDir "$R0"
  ${EndIf}

  !insertmacro ZEMTAR_INSTALL_FILES
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The Start-menu entries are every user's.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\zemtar.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Read me.lnk" "$INSTDIR\readme.txt"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zemtar.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; The desktop shortcut's choice, which an upgrade keeps (see .onInit).
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "DesktopShortcut" 0
  ; The size in KiB, as the list of installed programs shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(DesktopSection)" SecDesktop
  SetShellVarContext all
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\zemtar.exe"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "DesktopShortcut" 1
SectionEnd

Function .onInit
  ; An upgrade offers the desktop shortcut as the version before had it (a silent upgrade keeps
  ; it so); a first install offers it.
  SetRegView 64
  ClearErrors
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "DesktopShortcut"
  ${IfNot} ${Errors}
  ${AndIf} $0 = 0
    !insertmacro UnselectSection ${SecDesktop}
  ${EndIf}
FunctionEnd

; The tool started from the finish page runs as the user who is logged on, not with the
; installer's administrator rights: Explorer starts it.
Function RunTool
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\zemtar.exe"'
FunctionEnd

Function un.onInit
  SetRegView 64
  Push $INSTDIR
  Call un.CheckNotRunning
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$DESKTOP\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Read me.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; Only the files this version installed, and their folders once empty: anything a user put
  ; into the folder stays, with the folder.
  !insertmacro ZEMTAR_UNINSTALL_FILES
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
