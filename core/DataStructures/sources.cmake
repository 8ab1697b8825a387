# Sources of this folder, in order.
list(APPEND VMR_SOURCES
)
