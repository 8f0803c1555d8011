#pragma once
// The error every data-access stand-in raises; its text is the database's own.
#include "Exception.h"

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};
