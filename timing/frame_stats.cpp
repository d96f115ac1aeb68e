// Frame time step, frame-rate statistics and the caption that shows them.
#include "timing/frame_stats.h"

#include <iomanip>
#include <memory>

double frameDt = 0.0;
double previousFrameTime = 0.0;
int frameCount = 0;
float maxFrameDt = kMaxFrameDtStart;
float minFrameDt = kMinFrameDtStart;
double lastCaptionTime = -1000.0;

namespace {

// Created at the first refresh and reused: clearing it keeps its buffer, so
// a refresh allocates nothing once the first caption has been written. It is
// opened for reading too, so the text can be copied out into captionText
// without the temporary string that str() would build.
std::unique_ptr<std::ostringstream> captionStream;
char captionText[256];

const char* composeCaption(double average, double maximal, double minimal)
{
    if (!captionStream)
        captionStream = std::make_unique<std::ostringstream>(std::ios::in | std::ios::out);
    std::ostringstream& out = *captionStream;
    out.str(std::string());
    out.clear();
    out << "Program info : average fps=" << std::setprecision(kCaptionPrecision) << average
        << "\t; maximal fps=" << maximal << "\t; minimal fps=" << minimal << ";";
    std::streambuf& text = *out.rdbuf();
    const std::streamsize length = text.sgetn(captionText, sizeof captionText - 1);
    captionText[length] = '\0';
    return captionText;
}

} // namespace

const char* recordFrameTime(double t)
{
    const float rawDt = static_cast<float>(t - previousFrameTime);
    previousFrameTime = t;
    frameDt = rawDt > kFrameDtClamp ? static_cast<double>(kFrameDtClamp) : static_cast<double>(rawDt);
    frameCount += 1;
    if (rawDt > maxFrameDt)
        maxFrameDt = rawDt;
    if (rawDt < minFrameDt)
        minFrameDt = rawDt;
    if (!(t - lastCaptionTime > kCaptionInterval))
        return nullptr;

    const char* caption = composeCaption(static_cast<double>(frameCount) / (t - lastCaptionTime),
                                         1.0 / static_cast<double>(minFrameDt),
                                         1.0 / static_cast<double>(maxFrameDt));
    lastCaptionTime = t;
    frameCount = 0;
    maxFrameDt = kMaxFrameDtStart;
    minFrameDt = kMinFrameDtStart;
    return caption;
}
