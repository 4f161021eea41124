// The data list: the march notes and every sprite the game shows, as text rows.
#include "display/data_list.h"

namespace rowfall {

using namespace std::string_view_literals;

const std::vector<DataItem>& DataList() {
  static const std::vector<DataItem> list = {
      // The march: four falling notes, F-numbers in block 1.
      int16_t{0x2AE}, int16_t{0x287}, int16_t{0x263}, int16_t{0x241},

      // Cannon, 15 x 8: the shot leaves from the single pixel at the top of column 8.
      "       #       "sv,
      "       #       "sv,
      "      ###      "sv,
      "    #######    "sv,
      "  ###########  "sv,
      " ############# "sv,
      "###############"sv,
      "##  #######  ##"sv,

      // Cannon explosion, frame 0: the hull bursts upwards.
      "   #   #   #   "sv,
      " #   # # #   # "sv,
      "   #  ###  #   "sv,
      "  # ####### #  "sv,
      " #  ## # ##  # "sv,
      "  ### ### ###  "sv,
      " ############# "sv,
      "## # ## ## # ##"sv,

      // Cannon explosion, frame 1: debris thrown sideways.
      "#      #      #"sv,
      "  #  #   #  #  "sv,
      "#   # ### #   #"sv,
      "  # ### ### #  "sv,
      "#  ##  #  ##  #"sv,
      " #### # # #### "sv,
      "  ###########  "sv,
      "# ## ## ## ## #"sv,

      // Invader kind 0 (the two bottom rows), frame 0: a walker on splayed legs.
      "     ##     "sv,
      "   ######   "sv,
      "  ## ## ##  "sv,
      " ########## "sv,
      "   ##  ##   "sv,
      "  ##    ##  "sv,
      " ##      ## "sv,
      "##        ##"sv,
      // frame 1: legs drawn in.
      "     ##     "sv,
      "   ######   "sv,
      "  ## ## ##  "sv,
      " ########## "sv,
      "   ##  ##   "sv,
      "   ##  ##   "sv,
      "  ##    ##  "sv,
      "  ##    ##  "sv,

      // Invader kind 1 (the two middle rows), frame 0: wings raised.
      "#    ##    #"sv,
      "##  ####  ##"sv,
      "### #  # ###"sv,
      "############"sv,
      " ########## "sv,
      "  #  ##  #  "sv,
      "     ##     "sv,
      "    #  #    "sv,
      // frame 1: wings lowered.
      "     ##     "sv,
      "    ####    "sv,
      "#  #  #  # #"sv,
      "############"sv,
      "############"sv,
      "##  ####  ##"sv,
      "#    ##    #"sv,
      "    #  #    "sv,

      // Invader kind 2 (the top row), frame 0: a domed eye, tendrils out.
      "    ####    "sv,
      "  ########  "sv,
      " ###    ### "sv,
      " ## #### ## "sv,
      " ###    ### "sv,
      "  ########  "sv,
      "  # #  # #  "sv,
      " #  #  #  # "sv,
      // frame 1: the eye narrows, tendrils in.
      "    ####    "sv,
      "  ########  "sv,
      " ###    ### "sv,
      " ##  ##  ## "sv,
      " ###    ### "sv,
      "  ########  "sv,
      "   # ## #   "sv,
      "  #  ##  #  "sv,

      // Invader explosion: sparks flying out of the invader's box.
      "  #   #   # "sv,
      "#  #  #  #  "sv,
      "  #  #  #  #"sv,
      "##        ##"sv,
      "  #  #  #   "sv,
      " #  #  #  # "sv,
      "#   #  #   #"sv,
      "  #      #  "sv,

      // Bomb, kind 0: a stroke with a crossbar.
      " # "sv, " # "sv, " # "sv, "###"sv, " # "sv,
      // Bomb, kind 1: a zigzag.
      " # "sv, "#  "sv, " # "sv, "  #"sv, " # "sv,

      // Mystery ship, 16 x 7.
      "     ######     "sv,
      "   ##########   "sv,
      "  ## ## ## ###  "sv,
      " ############## "sv,
      "################"sv,
      "  ###  ##  ###  "sv,
      "   #        #   "sv,

      // Shield, 24 x 16: bevelled top corners, an opening in the bottom four rows.
      "    ################    "sv,
      "   ##################   "sv,
      "  ####################  "sv,
      " ###################### "sv,
      "########################"sv,
      "########################"sv,
      "########################"sv,
      "########################"sv,
      "########################"sv,
      "########################"sv,
      "########################"sv,
      "########################"sv,
      "#######          #######"sv,
      "######            ######"sv,
      "#####              #####"sv,
      "#####              #####"sv,

      // The glyphs, 5 x 7, each after its name.
      "A"sv, "  #  "sv, " # # "sv, "#   #"sv, "#####"sv, "#   #"sv, "#   #"sv, "#   #"sv,
      "C"sv, " ### "sv, "#   #"sv, "#    "sv, "#    "sv, "#    "sv, "#   #"sv, " ### "sv,
      "E"sv, "#####"sv, "#    "sv, "#    "sv, "#### "sv, "#    "sv, "#    "sv, "#####"sv,
      "G"sv, " ### "sv, "#   #"sv, "#    "sv, "# ###"sv, "#   #"sv, "#   #"sv, " ### "sv,
      "I"sv, " ### "sv, "  #  "sv, "  #  "sv, "  #  "sv, "  #  "sv, "  #  "sv, " ### "sv,
      "L"sv, "#    "sv, "#    "sv, "#    "sv, "#    "sv, "#    "sv, "#    "sv, "#####"sv,
      "M"sv, "#   #"sv, "## ##"sv, "# # #"sv, "# # #"sv, "#   #"sv, "#   #"sv, "#   #"sv,
      "O"sv, " ### "sv, "#   #"sv, "#   #"sv, "#   #"sv, "#   #"sv, "#   #"sv, " ### "sv,
      "R"sv, "#### "sv, "#   #"sv, "#   #"sv, "#### "sv, "# #  "sv, "#  # "sv, "#   #"sv,
      "S"sv, " ### "sv, "#   #"sv, "#    "sv, " ### "sv, "    #"sv, "#   #"sv, " ### "sv,
      "V"sv, "#   #"sv, "#   #"sv, "#   #"sv, "#   #"sv, "#   #"sv, " # # "sv, "  #  "sv,
      "0"sv, " ### "sv, "#   #"sv, "#  ##"sv, "# # #"sv, "##  #"sv, "#   #"sv, " ### "sv,
      "1"sv, "  #  "sv, " ##  "sv, "  #  "sv, "  #  "sv, "  #  "sv, "  #  "sv, " ### "sv,
      "2"sv, " ### "sv, "#   #"sv, "    #"sv, " ### "sv, "#    "sv, "#    "sv, "#####"sv,
      "3"sv, " ### "sv, "#   #"sv, "    #"sv, "  ## "sv, "    #"sv, "#   #"sv, " ### "sv,
      "4"sv, "#    "sv, "#    "sv, "#  # "sv, "#####"sv, "   # "sv, "   # "sv, "   # "sv,
      "5"sv, "#####"sv, "#    "sv, "#### "sv, "    #"sv, "    #"sv, "#   #"sv, " ### "sv,
      "6"sv, " ### "sv, "#   #"sv, "#    "sv, "#### "sv, "#   #"sv, "#   #"sv, " ### "sv,
      "7"sv, "#####"sv, "    #"sv, "   # "sv, "  #  "sv, " #   "sv, " #   "sv, " #   "sv,
      "8"sv, " ### "sv, "#   #"sv, "#   #"sv, " ### "sv, "#   #"sv, "#   #"sv, " ### "sv,
      "9"sv, " ### "sv, "#   #"sv, "#   #"sv, " ####"sv, "    #"sv, "#   #"sv, " ### "sv,
  };
  return list;
}

}  // namespace rowfall
