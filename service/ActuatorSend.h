// Sends one actuator or lamp command through the application's scanner object. These commands
// never report a failure: the error is deleted here, and without a scanner nothing is sent.
#pragma once

#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CScannerZelto.h"
#include "ProgramUtil.h"

template <class Command> void SendActuatorCommand(Command command)
{
    CScannerZelto* pScanner = GetScanner();
    if (!pScanner)
        return;
    try
    {
        command(*pScanner);
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr owned(e);
    }
}
