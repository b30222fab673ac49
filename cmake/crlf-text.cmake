# Copies one text file for the Windows release with CR LF line ends:
#   cmake -DSOURCE=README.md -DTEXT=README.md -P crlf-text.cmake
# Lines that end in CR LF already are left so.
file(READ ${SOURCE} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
