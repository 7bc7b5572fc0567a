// A holder of LED targets: per entry a target and a setting id for each side.
#pragma once

class CLight
{
public:
    virtual ~CLight();
    virtual int GetFrontTarget(int index) = 0;
    virtual int GetBackTarget(int index) = 0;
    virtual int GetFrontID(int index) = 0;
    virtual int GetBackID(int index) = 0;
};
