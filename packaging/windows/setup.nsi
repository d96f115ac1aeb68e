; The setup program of Lorenz flight for 64-bit Windows. It installs the
; files of the Windows zip into a folder of its own, for everyone (Program
; Files, the default for an administrator) or for the user alone (the
; user's own programs folder), with a Start-menu shortcut and an entry in
; Apps & features that uninstalls it.
;
;   setup.exe                  pages: licence, for whom, folder, finish
;   setup.exe /S               silent, for everyone when run as an
;                              administrator (unless an earlier version
;                              was installed for the user alone), else
;                              for the user
;   setup.exe /S /CurrentUser  silent, for the user alone
;   setup.exe /S /AllUsers     silent, for everyone (needs an administrator)
;   /D=FOLDER                  another folder (last on the line)
;
; A newer version already installed for the same users is left alone: the
; setup program says so and ends with status 1638 (ERROR_PRODUCT_VERSION,
; as Windows Installer does). An older or the same version is uninstalled
; first, by its own uninstaller, so that exactly the new files and one
; entry remain.
;
; Built by scripts/windows-setup.sh, which defines
;   STAGE    the folder of the zip's files (flat)
;   FILES    a header with the macros INSTALL_FILES and REMOVE_FILES that
;            name every file of STAGE
;   PRODUCT  product.nsh from the build (name, version, publisher, icon)
;   OUTFILE  the setup program to write
; and may define VERSION to make a setup program of another version from
; the same files.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "${PRODUCT}"
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\lorenz-flight"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
!define PROGRAM "lorenz-flight.exe"
!define UNINSTALLER "uninstall.exe"
; ERROR_PRODUCT_VERSION: a newer version is installed.
!define STATUS_NEWER_INSTALLED 1638

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT_NAME} ${VERSION}"
ManifestSupportedOS all
ManifestDPIAware true

; For everyone or for the user: an administrator is asked for elevation
; once, at the start, and installs for everyone unless the install-mode
; page or /CurrentUser says otherwise; a user without those rights installs
; for that user alone. The folder and the choice of an earlier
; installation are read from its Uninstall entry.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT_NAME}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

; Free licences ask for no consent: the page shows the program's and says
; where the others are, and its button goes on.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "${PRODUCT_NAME} is free software under this licence. SDL.dll, which it uses, is under the GNU LGPL 2.1. Every licence is installed with the program."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
; The users are chosen by now: a newer version installed for them stops
; the setup here.
!define MUI_PAGE_CUSTOMFUNCTION_PRE RefuseDowngrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT_NAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartAsUser
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE English

; The setup program's own version information.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} ProductName "${PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} ProductVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} FileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} FileDescription "${PRODUCT_NAME} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} CompanyName "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} LegalCopyright "${COPYRIGHT}"

Var GivenInstDir

Function .onInit
  ; The program is 64-bit: its entry goes where 64-bit programs' entries
  ; are (the setup program is 64-bit too, so this is the default; said
  ; here so that it never depends on that).
  SetRegView 64
  ; MultiUser sets the folder from the chosen users; /D= comes first.
  StrCpy $GivenInstDir $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $GivenInstDir != ""
    StrCpy $INSTDIR $GivenInstDir
  ${EndIf}
  ${If} ${Silent}
    Call RefuseDowngrade
  ${EndIf}
FunctionEnd

Function RefuseDowngrade
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 == ""
    Return
  ${EndIf}
  ${VersionCompare} "$0" "${VERSION}" $1
  ${If} $1 == 1
    ${If} $MultiUser.InstallMode == "AllUsers"
      StrCpy $2 "for all users of this computer"
    ${Else}
      StrCpy $2 "for you"
    ${EndIf}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT_NAME} $0 is installed $2, which is newer than ${VERSION}. Uninstall it first to install ${VERSION}." /SD IDOK
    SetErrorLevel ${STATUS_NEWER_INSTALLED}
    Quit
  ${EndIf}
FunctionEnd

; An installed version for the same users is removed by its own
; uninstaller, run in its folder (_?=) so that the setup waits for it.
Function RemovePrevious
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
    DetailPrint "Removing the version installed in $0"
    ExecWait '"$0\${UNINSTALLER}" /S /$MultiUser.InstallMode _?=$0'
    Delete "$0\${UNINSTALLER}"
    RMDir "$0"
  ${EndIf}
FunctionEnd

; The setup program runs with an administrator's rights; the program must
; not. Explorer runs as the signed-in user, without them, and starts the
; program as that user.
Function StartAsUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\${PROGRAM}"'
FunctionEnd

Section
  Call RemovePrevious
  SetOutPath "$INSTDIR"
  !insertmacro INSTALL_FILES
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ; The shortcut starts the program in its folder, with its own icon.
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0 "" "" \
    "Fly through glowing particles carried by a Lorenz flow"

  ; The entry in Apps & features. The uninstaller is told for whom it
  ; was installed.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as Apps & features reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; Only the files the setup program wrote: the folder itself goes only
; when it is empty then. Started from Apps & features, the uninstaller
; runs as a copy of itself in a folder of its own in the temporary folder,
; so that it can remove its own file here; that copy has Windows remove
; itself and its folder at the next start.
Section Uninstall
  !insertmacro REMOVE_FILES
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
