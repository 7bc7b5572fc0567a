// One image that travels through a message queue: the image builder's output.
#pragma once

#include "CImage.h"
#include "CMessage.h"

class CMessageImage : public CImage, public CMessage
{
public:
    // Empty; the engine fills it later.
    CMessageImage() = default;
    // Created at once; IsCreated tells whether the memory could be had.
    CMessageImage(int width, int bytesPerLine, int lines, int bitsPerSample, int samplesPerPixel,
                  int planeLayout);
    ~CMessageImage() override;

    int GetType() const override { return MSGTYPE_IMAGE; }
    BOOL IsCreated() const { return m_bCreated; }

private:
    BOOL m_bCreated = FALSE;
};
