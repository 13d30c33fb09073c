# awk_filer.awk: the filer a sysop could write in awk instead of tallymoor.
# Usage: FBB=dir awk -f awk_filer.awk report-file
toupper($0) ~ /GO_HIGHSCORE/ { close(f); f = substr($0, 16, 9); sub(/ +$/, "", f); f = ENVIRON["FBB"] "/" f; c = 1 }
c { print >> f }
toupper($0) ~ /STOP_HIGHSCORE/ { c = 0; close(f) }
