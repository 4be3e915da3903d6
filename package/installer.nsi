; Installer of Veromark 4G Utility: a per-user installation into the user's programs folder,
; without administrator rights. The build (cmake/release.cmake) defines VERSION_TEXT,
; FILE_VERSION, PROGRAM (the stripped program), ICON and OUTFILE; when it signs, also SIGN (a
; command that signs the file it is given in place) and SIGNED_UNINSTALLER (where a copy of the
; signed uninstaller goes).
; Silent use: setup.exe /S [/D=folder]; uninstall.exe /S [/REMOVESETTINGS].
Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "Veromark 4G Utility"
!define PUBLISHER "Veromark Network"
!define EXE "Veromark4GUtility.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Veromark4GUtility"
!define SETTINGS_KEY "Software\VeromarkNetwork\Corvina"
!define SETTINGS_PARENT_KEY "Software\VeromarkNetwork"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT} ${VERSION_TEXT}"
OutFile "${OUTFILE}"
!ifdef SIGN
  ; The uninstaller that WriteUninstaller writes is the one signed here, byte for byte.
  !uninstfinalize '"${SIGN}" "%1" "${SIGNED_UNINSTALLER}"'
  !finalize '"${SIGN}" "%1"'
!endif
BrandingText "${PRODUCT} ${VERSION_TEXT}"
; FOLDERID_UserProgramFiles; an earlier installation's folder wins, so that an update replaces it.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION_TEXT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION_TEXT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

; Windows keeps a running program's file locked: it can be neither replaced nor removed. Asks the
; user to close it; a silent run (and a user who cancels) ends with an error instead of leaving a
; half-replaced installation behind.
!macro WaitUntilProgramClosed
  ${If} ${FileExists} "$INSTDIR\${EXE}"
    ${Do}
      ClearErrors
      FileOpen $0 "$INSTDIR\${EXE}" a
      ${IfNot} ${Errors}
        FileClose $0
        ${Break}
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running. Please close it and click Retry." /SD IDCANCEL IDRETRY +2
      Abort "${PRODUCT} is running."
    ${Loop}
  ${EndIf}
!macroend

Section "Program"
  SectionIn RO
  !insertmacro WaitUntilProgramClosed
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "/oname=${EXE}" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION_TEXT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Removes what the installer put there and the crash reports the program wrote beside itself;
; the folder goes only when nothing else is left in it.
Section "un.Program"
  SectionIn RO
  !insertmacro WaitUntilProgramClosed
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\Veromark4GUtility_Debug.txt"
  Delete "$INSTDIR\Veromark4GUtility_Debug.dmp"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; The user's settings (data limit, access profile) stay unless asked for: the box on the
; components page, or /REMOVESETTINGS on the command line.
Section /o "un.Your settings (data limit, access profile)" SECTION_SETTINGS
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "${SETTINGS_PARENT_KEY}"
SectionEnd

Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SECTION_SETTINGS}
  ${EndIf}
FunctionEnd
