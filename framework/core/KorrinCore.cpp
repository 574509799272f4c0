// Placeholder translation unit so the core library exists before its classes do.
