// The service dialogs join this library file by file.
