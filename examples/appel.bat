@ECHO OFF
REM appel.bat: sets FBB for the programs the BBS starts and files the
REM report a game left. Put in your own FBB directory and report path.
SET FBB=C:\FBB
tallymoor.exe C:\GAMES\TETRIS\REPORT.TXT
IF ERRORLEVEL 1 ECHO tallymoor ended with an error, status %ERRORLEVEL%
