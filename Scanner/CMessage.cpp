/*
 * Defined out of line so that deleting through a CMessage pointer reaches the derived destructors.
 */
#include "CMessage.h"

CMessage::~CMessage() = default;
