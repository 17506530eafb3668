// MXF layer: header metadata reading and UMID generation.
