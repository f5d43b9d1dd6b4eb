// Stands for the routines' header in the tree the check is tried on.
#pragma once
