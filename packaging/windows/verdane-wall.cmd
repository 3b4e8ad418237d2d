@echo off
rem The wall of one site, as its logon task starts it: verdane-wall.cmd SITE-CODE
rem Runs the dashboard in %LOCALAPPDATA%\verdane\SITE-CODE (VerdaneDB.ini of the site) and brings
rem it back 5 s after any end but the operator's own (exit code 0: "Shutdown Verdane", the window
rem closed), as the Linux unit does: a crash, or a kill after a hang, ends it with another code.
rem Its status lines (standard error) go to verdane.log there, each start and end stamped.
setlocal
set "site=%~1"
if "%site%"=="" (
  echo usage: verdane-wall SITE-CODE 1>&2
  exit /b 2
)
set "state=%LOCALAPPDATA%\verdane\%site%"
if not exist "%state%\" mkdir "%state%"
if not exist "%state%\" exit /b 1
cd /d "%state%"
:start
rem The log is kept to about a megabyte: the older half is one file back.
if exist verdane.log for %%F in (verdane.log) do if %%~zF GTR 1048576 move /y verdane.log verdane.log.old >nul
>>verdane.log echo %date% %time% starting: verdane %site% 0 0
"%~dp0verdane.exe" "%site%" 0 0 2>>verdane.log
set "code=%errorlevel%"
>>verdane.log echo %date% %time% ended with exit code %code%
if "%code%"=="0" exit /b 0
rem Five seconds (ping waits a second between its echoes; timeout needs a console).
ping -n 6 127.0.0.1 >nul
goto start
