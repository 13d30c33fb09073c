@ECHO OFF
REM appel.bat: sets FBB for the programs the BBS starts and files the
REM report a game left; the report is deleted once all of it is filed.
REM Put in your own FBB directory and report path, in every line below.
SET FBB=C:\FBB
IF NOT "%FBB%"=="C:\FBB" GOTO KEEP
IF NOT EXIST C:\GAMES\TETRIS\REPORT.TXT GOTO END
tallymoor.exe C:\GAMES\TETRIS\REPORT.TXT
REM 255: a break came after everything was filed; above it (9009: no
REM tallymoor.exe) or below 0 (a crash), nothing is sure.
IF ERRORLEVEL 256 GOTO KEEP
IF ERRORLEVEL 255 GOTO FILED
IF ERRORLEVEL 1 GOTO KEEP
IF NOT ERRORLEVEL 0 GOTO KEEP
:FILED
DEL C:\GAMES\TETRIS\REPORT.TXT
GOTO END
:KEEP
ECHO tallymoor: the report is kept, status %ERRORLEVEL%
:END
