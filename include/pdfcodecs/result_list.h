// The one list of result codes: PDFC_RESULT(name, value, meaning).
// Include after defining PDFC_RESULT; the library expands only the names and values,
// the tool the meanings as well. Layout 0xSSFFCCCC: class (0x82 error, 0x42 warning,
// 0x02 status), facility (5 ours; 2 and 4 of the toolkit), code number.

PDFC_RESULT(kOk, 0x00000000, "done")
PDFC_RESULT(kDone, 0x02050000, "done")
PDFC_RESULT(kNeedInput, 0x02052711, "the codec needs more input before it can continue")
PDFC_RESULT(kNeedOutput, 0x02052712, "the decoder needs an output area or more room in it")
PDFC_RESULT(kImageComplete, 0x02052713, "end of image reached, or the requested header is complete")
PDFC_RESULT(kScanStepMcu, 0x02052714, "scan decoding step (internal)")
PDFC_RESULT(kTooFewToTell, 0x02052715, "too few bytes to tell whether the data is a JPEG stream")
PDFC_RESULT(kScanStepRestart, 0x02052716, "scan decoding step (internal)")
PDFC_RESULT(kWarnDamaged, 0x42050017,
            "the compressed data is damaged; output decoded before the damage was written")
PDFC_RESULT(kWarnLzwInputUsed, 0x42050018, "the LZW coder has used all its input")
PDFC_RESULT(kWarnLzwOutputFull, 0x42050019, "the LZW coder's output buffer is full")
PDFC_RESULT(kWarnLzwFinished, 0x4205001a, "the LZW coder has finished")
PDFC_RESULT(kWarnJpegBadTable, 0x42052711, "malformed table segment in the JPEG data (internal)")
PDFC_RESULT(kErrArgument, 0x82050001, "an argument is missing or out of range")
PDFC_RESULT(kErrHeader, 0x82050002, "the codec failed to read the header or to produce an image")
PDFC_RESULT(kErrFormat, 0x82050003,
            "the data is not in the expected format, or the image cannot be encoded")
PDFC_RESULT(kErrNoPage, 0x82050004, "the requested page does not exist")
PDFC_RESULT(kErrJpegDecode, 0x82050005, "the JPEG codec failed while decoding")
PDFC_RESULT(kErrNotStarted, 0x82050010, "the coder was used before its start operation")
PDFC_RESULT(kErrJpxConvert, 0x82050013, "converting the JPEG 2000 image failed")
PDFC_RESULT(kErrDamaged, 0x82050017, "the compressed data is damaged or the codec failed")
PDFC_RESULT(kErrJpegUnsupported, 0x820502bc,
            "a JPEG header holds an unsupported value, or a scan has no header")
PDFC_RESULT(kErrNoMemory, 0x820503e8, "allocation failed")
PDFC_RESULT(kErrLimits, 0x820503ea, "a size does not fit the codec's limits")
PDFC_RESULT(kErrUnsupported, 0x820504b0, "the operation is not supported")
PDFC_RESULT(kErrEndOfData, 0x820203ea, "end of data: fewer bytes are left than were asked for")
PDFC_RESULT(kErrStreamIO, 0x820203eb, "the stream could not be read or written")
PDFC_RESULT(kErrCodecUnfinished, 0x82040017, "the codec could not finish the data")
PDFC_RESULT(kErrNoMemoryF4, 0x820403e8, "allocation failed")
