@ECHO OFF
REM appel.bat: sets FBB for the programs the BBS starts and files the
REM report a game left; the report is deleted once all of it is filed.
REM Put in your own FBB directory and report path, in every line below.
SET FBB=C:\FBB
IF NOT "%FBB%"=="C:\FBB" GOTO KEEP
IF NOT EXIST C:\GAMES\TETRIS\REPORT.TXT GOTO END
tallymoor.exe C:\GAMES\TETRIS\REPORT.TXT
IF NOT ERRORLEVEL 0 GOTO KEEP
IF ERRORLEVEL 255 GOTO CHECK
IF ERRORLEVEL 1 GOTO KEEP
:CHECK
REM 0, or 255 for a break after everything was filed. Whether tallymoor
REM ran at all (9009 when cmd cannot find it) a run that cannot file
REM tells: with FBB naming the report itself, it ends with 3.
SET FBB=C:\GAMES\TETRIS\REPORT.TXT
IF NOT "%FBB%"=="C:\GAMES\TETRIS\REPORT.TXT" GOTO KEEP
tallymoor.exe C:\GAMES\TETRIS\REPORT.TXT >NUL
IF ERRORLEVEL 4 GOTO KEEP
IF NOT ERRORLEVEL 3 GOTO KEEP
SET FBB=C:\FBB
DEL C:\GAMES\TETRIS\REPORT.TXT
REM A missing report is no error: this leaves ERRORLEVEL 0.
tallymoor.exe C:\GAMES\TETRIS\REPORT.TXT
GOTO END
:KEEP
SET FBB=C:\FBB
ECHO tallymoor: C:\GAMES\TETRIS\REPORT.TXT is kept.
:END
