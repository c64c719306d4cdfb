// CodecIo.h - the buffers a streaming codec of the host works between, and
// what a call of one tells its caller.
//
// Every codec of tools/codec takes the bytes it is given and fills the room
// it is given, as zlib does: a call consumes input, or fills output, or
// ends, so that no input can make a caller loop, and neither buffer is ever
// read or written beyond the sizes given.  The caller refills pbIn and
// cbIn when they run out, and empties the output when it is full.
#pragma once

#include <cstddef>
#include <cstdint>

struct CODEC_IO {
    const uint8_t *pbIn; // input not yet taken
    size_t cbIn;
    uint8_t *pbOut;      // room not yet filled
    size_t cbOut;
};

enum CODEC_RESULT : uint32_t {
    CODEC_GO_ON,  // the input is used up or the room is full: call again with more
    CODEC_END,    // the data's own end (an end code, the end of a zlib stream)
    CODEC_FAILED, // the data is damaged; the codec's reason says how
};
