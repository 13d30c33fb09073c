@ECHO OFF
REM APPEL.BAT: sets FBB for the programs the BBS starts, files the report
REM a game left, given as the first parameter, and deletes the report once
REM it is filed:
REM   APPEL C:\GAMES\TETRIS\REPORT.TXT
REM Put in your own FBB folder. ERRORLEVEL is then TALLYMOR's status:
REM 0 when all went well, else the number of the error it showed; the
REM report is then kept.
SET FBB=C:\FBB
IF "%1"=="" GOTO END
IF NOT EXIST %1 GOTO END
TALLYMOR %1
IF ERRORLEVEL 1 GOTO END
REM ERRORLEVEL 0: filed, or DOS could not load TALLYMOR (too little
REM memory) and ERRORLEVEL is still the last program's. A run that cannot
REM file, with FBB naming the report itself, tells which: loaded, it ends
REM with 3 for a report with a GO line. Else the report is kept.
SET APPEL=%FBB%
SET FBB=%1
TALLYMOR %1 >NUL
SET FBB=%APPEL%
SET APPEL=
IF NOT ERRORLEVEL 1 GOTO END
DEL %1
IF EXIST %1 GOTO END
REM A missing report is no error: this leaves ERRORLEVEL 0.
TALLYMOR %1
:END
