// Collects the strips of one image as they arrive and merges them into one image at the end.
// Strips are moved in, never copied, until the merge. The image part describes the whole merged image:
// the format of the first strip, height and data size summed over the strips; it owns no pixels.
#pragma once

#include "CImage.h"
#include "CImagePtrList.h"

class CImageBandQueue : public CImage, public CImagePtrList
{
public:
    CImageBandQueue() = default;
    ~CImageBandQueue() override;

    // Takes the strip over (the caller's strip is left empty). FALSE, the strip untouched, when no room
    // can be had or the summed height or size would not fit the record.
    BOOL Append(CImage& strip);
    // The first strip into out; FALSE when there is none.
    BOOL Pop(CImage& out);
    // Every strip, in order, into one image of the queue's format; FALSE when out cannot be created or a
    // strip does not fit in the rest of it.
    BOOL MergeAll(CImage& out);
};
