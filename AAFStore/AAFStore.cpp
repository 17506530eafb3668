// AAF layer: compound file, object store and interfaces.
