# One benchmark program per conversion path.
