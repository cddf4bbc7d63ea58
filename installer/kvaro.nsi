; The operator's setup program: KVARO.dll into the host logger's Plugins
; folder, the tools, the country file, the operator's guide and the sample
; into the program folder, Start-menu entries, and an uninstaller that
; Windows lists among the installed programs.
;
; Built by the build (makensis), which defines VERSION, FILES (the folder of
; the files to install) and OUTFILE.
;
; Silent mode, for administrators and the tests:
;   KVARO-<version>-setup.exe /S /HOST=<host logger's folder> [/D=<program folder>]
; (/D must come last and unquoted, as NSIS reads it). The uninstaller takes /S.
;
; The operator's files are never touched: installing writes KVARO.dll into
; Plugins and nothing else there, and uninstalling removes only the files
; that setup installed (folders only when they are empty), so that
; Plugins\KVARO.ini, cabrillo.ini and the Cabrillo logs stay as they are.

Unicode true
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!define PRODUCT "KVARO"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KVARO"
!define SETTINGS_KEY "Software\KVARO"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KVARO"
InstallDirRegKey HKLM "${SETTINGS_KEY}" "ProgramFolder"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "KVARO setup: the TRIATHLON-DX-CONTEST plug-in and its tools"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "KVARO"
VIAddVersionKey /LANG=1033 "LegalCopyright" "KVARO"

Var HostFolder

!define MUI_ABORTWARNING

; The program folder.
!define MUI_PAGE_HEADER_TEXT "Program folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where the scorer, the log checker, the country file and the guide go."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup installs kvaro-score, kvaro-check, the country file, the operator's guide and a sample log into this folder."
!insertmacro MUI_PAGE_DIRECTORY

; The host logger's folder: KVARO.dll goes into its Plugins folder.
!define MUI_PAGE_HEADER_TEXT "The host logger's folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where the logging program that loads KVARO is installed."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Choose the folder of the host logger. Setup puts KVARO.dll into its Plugins folder (and makes that folder when it is missing); your settings and logs there are left as they are."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Host logger's folder"
!define MUI_DIRECTORYPAGE_VARIABLE $HostFolder
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckHostFolder
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  ReadRegStr $HostFolder HKLM "${SETTINGS_KEY}" "HostFolder"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/HOST=" $1
  ${IfNot} ${Errors}
    ; A Windows path holds no quote: quotes that a shell left around or
    ; escaped in the value are dropped.
    ${WordReplace} $1 `\"` `` "+" $1
    ${WordReplace} $1 `"` `` "+" $1
    StrCpy $HostFolder $1
  ${EndIf}
  ${If} ${Silent}
  ${AndIf} $HostFolder == ""
    ; Nothing to install the plug-in into: end with an error status.
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Function CheckHostFolder
  ${If} $HostFolder == ""
    MessageBox MB_ICONEXCLAMATION|MB_OK "Choose the host logger's folder."
    Abort
  ${EndIf}
FunctionEnd

Section "KVARO"
  SetRegView 64
  SetShellVarContext all  ; the Start-menu entries for every user
  SetOutPath "$INSTDIR"
  File "${FILES}\kvaro-score.exe"
  File "${FILES}\kvaro-check.exe"
  File "${FILES}\kvaro-host.exe"
  File "${FILES}\KVARO.dll"
  File "${FILES}\cty.dat"
  File "${FILES}\MASTER.SCP"
  File "${FILES}\README-operator.md"
  File "${FILES}\sample.adi"

  SetOutPath "$HostFolder\Plugins"
  File "${FILES}\KVARO.dll"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\KVARO"
  CreateShortcut "$SMPROGRAMS\KVARO\KVARO operator's guide.lnk" "$WINDIR\notepad.exe" '"$INSTDIR\README-operator.md"'
  CreateShortcut "$SMPROGRAMS\KVARO\KVARO program folder.lnk" "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\KVARO\Uninstall KVARO.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${SETTINGS_KEY}" "ProgramFolder" "$INSTDIR"
  WriteRegStr HKLM "${SETTINGS_KEY}" "HostFolder" "$HostFolder"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION} (TRIATHLON-DX-CONTEST plug-in and tools)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "KVARO"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
  ReadRegStr $HostFolder HKLM "${SETTINGS_KEY}" "HostFolder"
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$INSTDIR\kvaro-score.exe"
  Delete "$INSTDIR\kvaro-check.exe"
  Delete "$INSTDIR\kvaro-host.exe"
  Delete "$INSTDIR\KVARO.dll"
  Delete "$INSTDIR\cty.dat"
  Delete "$INSTDIR\MASTER.SCP"
  Delete "$INSTDIR\README-operator.md"
  Delete "$INSTDIR\sample.adi"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $HostFolder != ""
    Delete "$HostFolder\Plugins\KVARO.dll"
    RMDir "$HostFolder\Plugins"
  ${EndIf}
  Delete "$SMPROGRAMS\KVARO\KVARO operator's guide.lnk"
  Delete "$SMPROGRAMS\KVARO\KVARO program folder.lnk"
  Delete "$SMPROGRAMS\KVARO\Uninstall KVARO.lnk"
  RMDir "$SMPROGRAMS\KVARO"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
SectionEnd
