"""Morse codes of the letters the corpus uses, Latin and Cyrillic, for the corpus scripts.

Written for these scripts: the generator keys text from it and the scorer compares received
texts sign by sign, so a Latin-only reference decoder is scored fairly on Russian recordings.
"""

LATIN = {
    "A": ".-", "B": "-...", "C": "-.-.", "D": "-..", "E": ".", "F": "..-.", "G": "--.",
    "H": "....", "I": "..", "J": ".---", "K": "-.-", "L": ".-..", "M": "--", "N": "-.",
    "O": "---", "P": ".--.", "Q": "--.-", "R": ".-.", "S": "...", "T": "-", "U": "..-",
    "V": "...-", "W": ".--", "X": "-..-", "Y": "-.--", "Z": "--..",
    "0": "-----", "1": ".----", "2": "..---", "3": "...--", "4": "....-", "5": ".....",
    "6": "-....", "7": "--...", "8": "---..", "9": "----.",
    "/": "-..-.", "?": "..--..", "=": "-...-",
}

CYRILLIC = {
    "А": ".-", "Б": "-...", "В": ".--", "Г": "--.", "Д": "-..", "Е": ".", "Ж": "...-",
    "З": "--..", "И": "..", "Й": ".---", "К": "-.-", "Л": ".-..", "М": "--", "Н": "-.",
    "О": "---", "П": ".--.", "Р": ".-.", "С": "...", "Т": "-", "У": "..-", "Ф": "..-.",
    "Х": "....", "Ц": "-.-.", "Ч": "---.", "Ш": "----", "Щ": "--.-", "Ъ": "--.--",
    "Ы": "-.--", "Ь": "-..-", "Э": "..-..", "Ю": "..--", "Я": ".-.-",
}

ALL = {**LATIN, **CYRILLIC}

# What decoders that print Latin only show for four of the Cyrillic codes (the German and French
# letters of the same codes); a received text is read back through these as well.
EXTENDED = {"Ä": ".-.-", "Ö": "---.", "Ü": "..--", "É": "..-.."}
RECEIVED = {**ALL, **EXTENDED}


def signs(text):
    """The text as a list of tokens: one Morse code per letter, " " per word gap; characters
    with no code are kept as themselves (they count as wrong letters)."""
    tokens = []
    for word in text.split():
        if tokens:
            tokens.append(" ")
        for char in word.upper():
            tokens.append(RECEIVED.get(char, char))
    return tokens
