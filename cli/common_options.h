// Options every command takes, and the output format.
#pragma once

#include <string>

enum class OutputFormat { Text, Csv, Json };

struct CommonOptions {
    int timeoutMs = 3000;
    int retries = 0;
    int port = 0;  // 0: the transport's own choice (KVRNET_DEVICE_PORT or 65280)
    bool quiet = false;
    OutputFormat format = OutputFormat::Text;
};
