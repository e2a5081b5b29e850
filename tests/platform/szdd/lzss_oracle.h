#pragma once
#include <QByteArrayView>

#include "bytes.h"

namespace lzss_oracle {

// The LZSS stream of data, from the whole input at once. False when the sink fails.
bool Compress(QByteArrayView data, bytes::Sink& sink);

}  // namespace lzss_oracle
