/*
 * One record of the last failed request, shared by the whole process.
 */
#include "support/HttpError.h"

namespace dokarscan::support {

THttpError LastHttpError;

}  // namespace dokarscan::support
