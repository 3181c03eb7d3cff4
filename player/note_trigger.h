// Starting the notes of a new row.
#pragma once

void TriggerRow();
