; The Windows installer: the app and the renderer under Program Files\Velour with a
; Start-menu entry, the VST3 bundle where hosts look (Common Files\VST3), the
; factory presets in the VST3 preset folder for all users, and an uninstaller listed
; in Add/Remove Programs that takes every one of those files away again, and nothing
; else: a preset or file of the user's in those folders stays.
;
;   makensis -DVERSION=1.0.1 -DSTAGE=<folder with the files> -DFILES=<files.nsh> -DOUTFILE=<setup.exe> velour.nsi
;
; STAGE holds Velour.exe, velour-render.exe, Velour.vst3\ (the bundle), presets\
; (*.vstpreset) and licences\. FILES is the list of those files, written by
; make_installer.sh: the VELOUR_FILES macro calls its argument once per file (folder
; it goes to, path in STAGE, name) and VELOUR_FOLDERS once per folder, deepest first.
; /S installs and uninstalls silently.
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
; Where CLAP hosts look for all users: a file of its own, beside other makers' plugins.
!define CLAP_DIR "$COMMONFILES64\CLAP"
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

!include "${FILES}"

!macro InstallOne DESTINATION SOURCE NAME
    SetOutPath "${DESTINATION}"
    File "${STAGE}\${SOURCE}"
!macroend

!macro UninstallOne DESTINATION SOURCE NAME
    Delete "${DESTINATION}\${NAME}"
!macroend

; A folder goes only once it is empty: anything a user put into it keeps it.
!macro RemoveFolderIfEmpty FOLDER
    RMDir "${FOLDER}"
!macroend

Section "Velour"
    !insertmacro VELOUR_FILES InstallOne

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

; Only what the installer put there goes, each file by its name (never a wildcard):
; a preset the user saved beside the factory ones, or a file of theirs in the
; program's folder, stays, and so does the folder that holds it.
Section "Uninstall"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"

    !insertmacro VELOUR_FILES UninstallOne
    Delete "$INSTDIR\Uninstall.exe"
    !insertmacro VELOUR_FOLDERS RemoveFolderIfEmpty
    RMDir "$COMMONFILES64\VST3"
    RMDir "${CLAP_DIR}"
    RMDir "$APPDATA\VST3 Presets\${PUBLISHER}"
    RMDir "$APPDATA\VST3 Presets"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
