/*
 * Clears the fragment position without calling drop(), so the next read peeks afresh.
 */
#include "Platform/RecordReader.h"

void RecordReader::reset(const CaptureStream::Format& format, std::uint32_t maxFrames)
{
    m_stream.reset(format, maxFrames);
    m_fragment = nullptr;
    m_left = 0;
    m_hole = false;
}
