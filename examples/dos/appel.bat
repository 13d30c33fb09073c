@ECHO OFF
REM APPEL.BAT: sets FBB for the programs the BBS starts, files the report
REM a game left, given as the first parameter, and deletes the report once
REM all of it is filed:
REM   APPEL C:\GAMES\TETRIS\REPORT.TXT
REM Put your own FBB folder in place of C:\FBB in every line below.
REM ERRORLEVEL is then TALLYMOR's status when it stopped on an error (the
REM report is kept); else the report is deleted once filed, or kept when
REM that cannot be shown (ERRORLEVEL is then the check run's).
IF "%1"=="" GOTO END
IF NOT EXIST %1 GOTO END
SET FBB=C:\FBB
IF NOT "%FBB%"=="C:\FBB" GOTO NOSET
TALLYMOR %1
REM 255: a break came after everything was filed.
IF ERRORLEVEL 255 GOTO CHECK
IF ERRORLEVEL 1 GOTO END
:CHECK
REM 0 or 255: filed, or DOS could not load TALLYMOR and ERRORLEVEL is
REM still the last program's. A run that cannot file, with FBB naming the
REM report itself, tells which: loaded, it ends with 3 for a report with a
REM GO line. It runs only once FBB is shown to have taken.
SET FBB=%1
IF NOT "%FBB%"=="%1" GOTO UNSURE
TALLYMOR %1 >NUL
IF ERRORLEVEL 4 GOTO UNSURE
IF NOT ERRORLEVEL 3 GOTO UNSURE
SET FBB=C:\FBB
IF NOT "%FBB%"=="C:\FBB" ECHO APPEL: FBB could not be set back: the environment is full.
DEL %1
IF EXIST %1 GOTO END
REM A missing report is no error: this leaves ERRORLEVEL 0.
TALLYMOR %1
GOTO END
:UNSURE
SET FBB=C:\FBB
ECHO APPEL: %1 is kept: it cannot be shown that it was filed.
GOTO END
:NOSET
ECHO APPEL: %1 is kept: SET FBB failed, the environment is full.
:END
