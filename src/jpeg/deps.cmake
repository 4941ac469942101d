# JBIG-KIT's decoder is behind DJBIGDecoder; it has no pkg-config module.
pdfc_dependency(LIBS jbig)
