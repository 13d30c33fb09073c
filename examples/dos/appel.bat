@ECHO OFF
REM APPEL.BAT: files the report a game left, given as its parameter, and
REM deletes the report once all of it is filed:
REM   APPEL C:\GAMES\TETRIS\REPORT.TXT
REM Put your FBB folder in the SET FBB= line below: it is the only place.
REM Write it without a backslash at its end.
REM ERRORLEVEL is 0 once the report is filed and deleted. Any other value
REM means that it is kept: TALLYMOR's number when it stopped on an error
REM (3 when the folder is not there), or the status the shell had when
REM TALLYMOR could not be run or FBB could not be set (the environment
REM full); a line on the screen says why.
IF "%1"=="" GOTO END
IF NOT EXIST %1 GOTO END
SET FBB=
SET FBB=C:\FBB
IF "%FBB%"=="" GOTO NOSET
IF NOT EXIST %FBB%\NUL GOTO NOFOLDER
REM Given the folder as its report, TALLYMOR cannot open it and ends with
REM 5. So ERRORLEVEL is neither 0 nor 255 before the run: a 0 or 255 after
REM it comes from TALLYMOR, and not from a shell that could not load it
REM (too little memory) and kept the status it had.
TALLYMOR %FBB% >NUL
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
TALLYMOR %FBB% >NUL
GOTO END
:UNSURE
ECHO APPEL: %1 is kept: TALLYMOR could not be run.
GOTO END
:NOFOLDER
ECHO APPEL: %1 is kept: there is no folder %FBB%.
ECHO APPEL: put your FBB folder in the SET FBB= line of APPEL.BAT.
REM With no folder to write in, this files nothing; it ends with 3 for a
REM report with a GO line.
TALLYMOR %1 >NUL
GOTO END
:NOSET
ECHO APPEL: %1 is kept: SET FBB failed, the environment is full.
:END
