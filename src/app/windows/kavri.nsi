; The per-user installer of kavri, built by tools/package-windows with
; Debian's makensis:
;   makensis -DVERSION=x.y.z -DPROGRAM=kavri.exe -DREAD_ME=read-me.txt -DOUTFILE=setup.exe kavri.nsi
; It needs no administrator rights: the program goes to
; %LOCALAPPDATA%\Programs\kavri, the shortcut to the user's Start menu and
; the uninstall entry under HKCU. A silent install (/S) takes every default.

Unicode true
; The 64-bit installer program: kavri is a 64-bit program, and a 32-bit installer would
; read the registry and Program Files through the 32-bit views.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kavri"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; Where the WebView2 runtime's updater records an installed runtime (in the
; 32-bit registry view), the same place the program looks.
!define RUNTIME_KEY "SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define RUNTIME_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "kavri ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\kavri"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "kavri ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "kavri"
VIAddVersionKey /LANG=1033 "FileDescription" "kavri installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\kavri.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start kavri now"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A running copy holds kavri.exe open: it is asked to end first. `--quit`
; waits until it has ended, and fails (exit 1) when none runs.
!macro END_RUNNING_COPY
    ${If} ${FileExists} "$INSTDIR\kavri.exe"
        DetailPrint "Ending a running kavri, if any"
        ExecWait '"$INSTDIR\kavri.exe" --quit' $0
    ${EndIf}
!macroend

Section "kavri" SectionProgram
    SectionIn RO
    !insertmacro END_RUNNING_COPY
    SetOutPath "$INSTDIR"
    File "/oname=kavri.exe" "${PROGRAM}"
    File "/oname=read-me.txt" "${READ_ME}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\kavri.lnk" "$INSTDIR\kavri.exe" "" "$INSTDIR\kavri.exe" 0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "kavri"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kavri.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The program writes its own Run-key value, so the installer's and
; `kavri --autostart on`'s are one and the same.
Section "Start kavri when you sign in" SectionAutostart
    ExecWait '"$INSTDIR\kavri.exe" --autostart on' $0
    ${If} $0 != 0
        DetailPrint "kavri --autostart on failed with exit code $0"
    ${EndIf}
SectionEnd

Section "-WebView2 runtime"
    SetRegView 32
    ReadRegStr $1 HKLM "${RUNTIME_KEY}" "EBWebView"
    ${If} $1 == ""
        ReadRegStr $1 HKCU "${RUNTIME_KEY}" "EBWebView"
    ${EndIf}
    SetRegView default
    ${If} $1 == ""
        DetailPrint "The Microsoft Edge WebView2 Runtime is not installed: ${RUNTIME_PAGE}"
        MessageBox MB_YESNO|MB_ICONEXCLAMATION "kavri needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\nOpen its download page now? (Install the Evergreen Bootstrapper; it needs no administrator rights.)" /SD IDNO IDNO done
        ExecShell "open" "${RUNTIME_PAGE}"
        done:
    ${EndIf}
SectionEnd

Section "Uninstall"
    !insertmacro END_RUNNING_COPY
    ; The Run-key value only when it starts this copy (a copy from the zip
    ; may have its own). The user's data in %USERPROFILE%\.kavri and the log
    ; in %LOCALAPPDATA%\kavri are kept.
    ReadRegStr $1 HKCU "${RUN_KEY}" "kavri"
    ${If} $1 == '"$INSTDIR\kavri.exe"'
        DeleteRegValue HKCU "${RUN_KEY}" "kavri"
    ${EndIf}
    Delete "$SMPROGRAMS\kavri.lnk"
    Delete "$INSTDIR\kavri.exe"
    Delete "$INSTDIR\read-me.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
