# JPEG 2000: OpenJPEG 2.5 decodes and encodes behind JPEG2000 (its CMake package names the
# library target openjp2).
pdfc_dependency(PACKAGE OpenJPEG TARGET openjp2 PKGCONFIG libopenjp2)
