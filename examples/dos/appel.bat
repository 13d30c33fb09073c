@ECHO OFF
REM APPEL.BAT: files the report a game left, given as its parameter, and
REM deletes the report once all of it is filed:
REM   APPEL C:\GAMES\TETRIS\REPORT.TXT
REM Put your FBB folder in the SET FBB= line below: it is the only place.
REM ERRORLEVEL is 0 once the report is filed and deleted. Any other value
REM means that it is kept: TALLYMOR's number when it stopped on an error,
REM else 2, or the status the shell had when TALLYMOR could not be run
REM or FBB could not be set (the environment full); a line says why.
IF "%1"=="" GOTO END
IF NOT EXIST %1 GOTO END
SET FBB=
SET FBB=C:\FBB
IF "%FBB%"=="" GOTO NOSET
IF NOT EXIST %FBB%\NUL GOTO NOFOLDER
REM %1* matches the report, but DOS opens no name with a wildcard: TALLYMOR
REM ends with 2. So ERRORLEVEL is neither 0 nor 255 before the run: a 0 or
REM 255 after it comes from TALLYMOR, and not from a shell that could not
REM load it (too little memory) and kept the status it had.
TALLYMOR %1* >NUL
IF ERRORLEVEL 255 GOTO UNSURE
IF NOT ERRORLEVEL 1 GOTO UNSURE
TALLYMOR %1
REM 255: a break came after everything was filed.
IF ERRORLEVEL 255 GOTO FILED
IF ERRORLEVEL 1 GOTO END
:FILED
DEL %1
IF EXIST %1 GOTO NODEL
REM A missing report is no error: this leaves ERRORLEVEL 0.
TALLYMOR %1
GOTO END
:NODEL
ECHO APPEL: %1 is filed but kept: it could not be deleted.
TALLYMOR %1* >NUL
GOTO END
:UNSURE
ECHO APPEL: %1 is kept: TALLYMOR could not be run.
GOTO END
:NOFOLDER
ECHO APPEL: %1 is kept: there is no folder %FBB%; put the FBB folder
ECHO in the SET FBB= line of APPEL.BAT.
TALLYMOR %1* >NUL
GOTO END
:NOSET
ECHO APPEL: %1 is kept: SET FBB failed, the environment is full.
:END
