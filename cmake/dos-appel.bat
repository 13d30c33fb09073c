@ECHO OFF
REM APPEL.BAT: sets FBB for the programs the BBS starts and files the
REM report a game left, given as the first parameter:
REM   APPEL C:\GAMES\TETRIS\REPORT.TXT
REM Put in your own FBB folder. ERRORLEVEL is then TALLYMOR's status:
REM 0 when all went well, else the number of the error it showed.
SET FBB=C:\FBB
TALLYMOR %1
