# Flate and CRC-32: zlib (its header is part of dzip.h).
pdfc_dependency(PACKAGE ZLIB TARGET ZLIB::ZLIB PKGCONFIG zlib)
