// Placeholder until the transport is built.
