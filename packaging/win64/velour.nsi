; The Windows installer: the app and the renderer under Program Files\Velour with a
; Start-menu entry, the VST3 bundle where hosts look (Common Files\VST3), the
; factory presets in the VST3 preset folder for all users, and an uninstaller listed
; in Add/Remove Programs that takes every one of those files away again.
;
;   makensis -DVERSION=1.0.1 -DSTAGE=<folder with the files> -DOUTFILE=<setup.exe> velour.nsi
;
; STAGE holds Velour.exe, velour-render.exe, Velour.vst3\ (the bundle), presets\
; (*.vstpreset) and licences\. /S installs and uninstalls silently.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!include "MUI2.nsh"
!include "x64.nsh"

!define PRODUCT "Velour"
!define PUBLISHER "Velour"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!define VST3_DIR "$COMMONFILES64\VST3\${PRODUCT}.vst3"
; Steinberg's preset location for all users: <ProgramData>\VST3 Presets\<vendor>\<plugin>
!define PRESET_DIR "$APPDATA\VST3 Presets\${PUBLISHER}\${PRODUCT}"

Function .onInit
    SetShellVarContext all
    SetRegView 64
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Section "Velour"
    SetOutPath "$INSTDIR"
    File "${STAGE}\Velour.exe"
    File "${STAGE}\velour-render.exe"
    SetOutPath "$INSTDIR\licences"
    File "${STAGE}\licences\*.*"

    SetOutPath "${VST3_DIR}"
    File /r "${STAGE}\Velour.vst3\*.*"

    SetOutPath "${PRESET_DIR}"
    File "${STAGE}\presets\*.vstpreset"

    SetOutPath "$INSTDIR"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Velour.exe"

    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Velour.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Only what the installer put there goes: a folder is removed once it is empty, so
; anything a user added to it stays.
Section "Uninstall"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"

    RMDir /r "${VST3_DIR}"
    RMDir "$COMMONFILES64\VST3"
    Delete "${PRESET_DIR}\*.vstpreset"
    RMDir "${PRESET_DIR}"
    RMDir "$APPDATA\VST3 Presets\${PUBLISHER}"
    RMDir "$APPDATA\VST3 Presets"

    Delete "$INSTDIR\Velour.exe"
    Delete "$INSTDIR\velour-render.exe"
    Delete "$INSTDIR\licences\*.*"
    RMDir "$INSTDIR\licences"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
