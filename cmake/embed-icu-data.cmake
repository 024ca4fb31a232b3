# Writes the ICU common-data package IN as the C++ source OUT that defines
# ICU's data entry point SYMBOL: the package's bytes, aligned as ICU reads
# them.   cmake -DIN=... -DOUT=... -DSYMBOL=... -P embed-icu-data.cmake
file(READ ${IN} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes
       "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN} by embed-icu-data.cmake.\n"
                  "extern \"C\" alignas(16) const unsigned char ${SYMBOL}[] = {\n${bytes}};\n")
